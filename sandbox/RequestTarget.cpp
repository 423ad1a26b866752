/*
 * Undoes percent-encoding in one left-to-right pass whose output is not scanned again, so "%2541"
 * gives "%41" and not "A". path() cuts the target at its first raw "?" before decoding, so an
 * encoded %3F stays in the path. Malformed escapes are copied through as text.
 */
#include "sandbox/RequestTarget.h"

#include <optional>

namespace RequestTarget {

namespace {

// All digits or nothing: a run that is too short or holds another character gives nullopt, and the
// caller keeps its "%".
std::optional<unsigned> hexAt(std::string_view text, size_t at, size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    unsigned value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// A code point below 0x10000 as UTF-8; a surrogate gives nothing.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0xD800 || code >= 0xE000) {
        // Three bytes: 0x4E2D becomes E4 B8 AD.
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string decoded(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == 'u') {
            if (const auto code = hexAt(text, i + 2, 4)) {
                appendUtf8(out, *code);
                // With the loop's own step this passes all six characters of %uXXXX, even when a
                // surrogate added nothing.
                i += 5;
            } else {
                out += '%';
            }
        } else if (const auto byte = hexAt(text, i + 1, 2)) {
            out += char(*byte);
            i += 2;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string path(std::string_view target) { return decoded(target.substr(0, target.find('?'))); }

}  // namespace RequestTarget
