/*
 * Picks a picture's content type in two steps: the leading bytes decide if they match a known
 * signature, and the file name's extension is used only when they don't. PNG bytes named x.jpg
 * therefore give image/png.
 */
#include "sandbox/PictureType.h"

#include "sandbox/WireText.h"

namespace PictureType {

namespace {

bool startsWith(std::string_view bytes, std::string_view magic) {
    // substr stops at the end of the data, so input shorter than the signature just fails to
    // match.
    return bytes.substr(0, magic.size()) == magic;
}

std::string fromBytes(std::string_view bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (startsWith(bytes, "\xff\xd8\xff")) return "image/jpeg";
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "image/gif";
    if (startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
    // Two letters are a weak signature, so more than 14 bytes are required as well.
    if (startsWith(bytes, "BM") && bytes.size() > 14) return "image/bmp";
    return {};
}

std::string fromName(std::string_view filename) {
    // The last dot counts: "a.gif.png" is a PNG.
    const size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string ext = WireText::asciiLower(filename.substr(dot + 1));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    if (ext == "bmp") return "image/bmp";
    return {};
}

}  // namespace

std::string guess(std::string_view bytes, std::string_view filename) {
    std::string type = fromBytes(bytes);
    if (type.empty()) type = fromName(filename);
    return type.empty() ? "application/octet-stream" : type;
}

}  // namespace PictureType
