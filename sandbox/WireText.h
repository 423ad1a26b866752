#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Byte-level helpers for text that arrives on the wire.
namespace WireText {

// Replaces every "%XX" with two hex digits by its byte; anything else, a lone
// "%" included, stays as it is. With plusIsSpace a "+" becomes a space (HTML
// forms); without it "+" stays literal, as the platform's own client sends it.
std::string percentDecode(std::string_view raw, bool plusIsSpace);

// The bytes read as UTF-8. A surrogate half written as its own three-byte
// sequence is accepted when a high half is directly followed by a low half,
// because the platform's client encodes one UTF-16 code unit at a time.
// Gives nothing for bytes that are not such UTF-8 (a lone half included).
std::optional<QString> decodeUtf8(std::string_view bytes);

bool isAscii(std::string_view bytes);

// Whether a and b are the same text, ASCII letters' case aside.
bool sameAsciiText(std::string_view a, std::string_view b);

// Lower-case ASCII copy, for comparing header and parameter names.
std::string asciiLower(std::string_view text);

}  // namespace WireText
