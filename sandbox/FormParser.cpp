/*
 * Both readers cut the raw text at "&", settle which piece belongs to which name, and only then
 * decode the values in decodeAll. That order matters: an escaped "%26" is still escaped when the
 * text is cut, so it never splits a value. Names are decoded at once, because parseApiForm has to
 * compare them.
 */
#include "sandbox/FormParser.h"

#include <algorithm>

#include "sandbox/SandboxErrors.h"
#include "sandbox/WireText.h"

namespace FormParser {

namespace {

struct RawPair {
    std::string name;
    std::string value;
};

std::vector<std::string_view> splitPieces(std::string_view raw) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t amp = raw.find('&', start);
        // When no "&" is left, npos as the count takes the rest. Empty pieces are kept: "a=1&"
        // gives "a=1" and "", which lets parseApiForm restore every "&" it joins back.
        pieces.push_back(raw.substr(start, amp == std::string_view::npos ? amp : amp - start));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return pieces;
}

QString decode(std::string_view raw, bool plusIsSpace) {
    const auto text = WireText::decodeUtf8(WireText::percentDecode(raw, plusIsSpace));
    if (!text) throw FormError("参数不是合法的UTF-8编码");
    return *text;
}

// A name that is not UTF-8 matches no parameter; its bytes are judged again
// as part of whatever value they end up in.
std::string nameOf(std::string_view piece, bool plusIsSpace) {
    // A piece without "=" is all name, and valueOf gives it an empty value.
    const std::string_view rawName = piece.substr(0, piece.find('='));
    std::string decoded = WireText::percentDecode(rawName, plusIsSpace);
    if (WireText::isAscii(decoded)) return decoded;
    const auto name = WireText::decodeUtf8(decoded);
    return name ? name->toStdString() : std::string(rawName);
}

std::string_view valueOf(std::string_view piece) {
    const size_t eq = piece.find('=');
    return eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
}

FormFields decodeAll(const std::vector<RawPair>& pairs, bool plusIsSpace) {
    FormFields fields;
    for (const RawPair& pair : pairs) fields.add(pair.name, decode(pair.value, plusIsSpace));
    return fields;
}

}  // namespace

FormFields parseApiForm(std::string_view raw, const std::vector<std::string>& knownNames) {
    std::vector<RawPair> pairs;
    if (raw.empty()) return {};
    for (std::string_view piece : splitPieces(raw)) {
        const std::string name = nameOf(piece, false);
        const bool known =
            std::find(knownNames.begin(), knownNames.end(), name) != knownNames.end();
        const bool seen = std::any_of(pairs.begin(), pairs.end(),
                                      [&](const RawPair& pair) { return pair.name == name; });
        // The first piece opens a pair even when its name is unknown, so pairs.back() exists in
        // the branches below. With status known, "status=a&b=1&status=c" becomes one pair holding
        // "a&b=1&status=c".
        if (pairs.empty() || (known && !seen)) {
            pairs.push_back({name, std::string(valueOf(piece))});
        } else if (pairs.back().name == "access_token") {
            // A token never holds "&": what follows it and is no parameter (the
            // client's trailing "&" of a GET without parameters) is dropped.
            continue;
        } else {
            // The piece is joined back still escaped, name and "=" included, so decodeAll decodes
            // each byte exactly once.
            pairs.back().value += '&';
            pairs.back().value += piece;
        }
    }
    return decodeAll(pairs, false);
}

FormFields parseHtmlForm(std::string_view raw) {
    std::vector<RawPair> pairs;
    if (raw.empty()) return {};
    for (std::string_view piece : splitPieces(raw)) {
        // "a=1&&b=2" gives two fields; without this skip it would gain a third with an empty name.
        if (piece.empty()) continue;
        pairs.push_back({nameOf(piece, true), std::string(valueOf(piece))});
    }
    return decodeAll(pairs, true);
}

}  // namespace FormParser
