/*
 * Builds the log line of a request from parsed parts or from the raw bytes of its head. Both ways
 * end in the same formatter, so a request refused early is logged under the same rules as a
 * handled one.
 */
#include "sandbox/LogLine.h"

#include <algorithm>
#include <array>

namespace LogLine {

namespace {

constexpr std::array<std::string_view, 9> kMethods = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};

// The match is exact and case-sensitive, so "get" gives "?".
std::string_view knownMethod(std::string_view method) {
    const auto it = std::find(kMethods.begin(), kMethods.end(), method);
    return it == kMethods.end() ? std::string_view("?") : *it;
}

bool startsParameter(std::string_view rest) {
    if (rest.empty()) return false;
    if (rest[0] == '?' || rest[0] == '&' || rest[0] == ';' || rest[0] == '=' || rest[0] == '#')
        return true;
    if (rest[0] != '%' || rest.size() < 3) return false;
    const char hi = rest[1];
    // Setting bit 0x20 lowers a letter, 'F' (0x46) to 'f' (0x66), and leaves the digits '3' and
    // '6' as they are, since they have it already.
    const char lo = static_cast<char>(rest[2] | 0x20);
    // %3F ?, %26 &, %3B ;, %3D =, %23 #
    return (hi == '3' && (lo == 'f' || lo == 'b' || lo == 'd')) ||
           (hi == '2' && (lo == '6' || lo == '3'));
}

}  // namespace

std::string safePath(std::string_view target) {
    std::string out;
    for (size_t i = 0; i < target.size() && out.size() < 512; ++i) {
        // Tested at each position before the byte is copied: "/a%3Fcode=1" gives "/a", and a
        // target that starts with "?" gives "-".
        if (startsParameter(target.substr(i))) break;
        const unsigned char c = static_cast<unsigned char>(target[i]);
        out.push_back(c > 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    return out.empty() ? "-" : out;
}

std::string format(std::string_view method, std::string_view target, int status) {
    return std::string(knownMethod(method)) + " " + safePath(target) + " " + std::to_string(status);
}

std::string_view targetOf(std::string_view head) {
    // With no LF yet, find returns npos and the whole input counts as the line.
    const std::string_view line = head.substr(0, head.find('\n'));
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    const std::string_view rest = line.substr(space + 1);
    return rest.substr(0, rest.find(' '));
}

std::string fromHead(std::string_view head, int status) {
    const std::string_view line = head.substr(0, head.find('\n'));
    return format(line.substr(0, line.find(' ')), targetOf(head), status);
}

}  // namespace LogLine
