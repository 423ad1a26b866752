#pragma once

#include <string>
#include <string_view>

namespace PictureType {

// The content type to serve a picture with: from its first bytes, else from
// the file name's extension, else "application/octet-stream". Only image
// types come out, so an uploaded page is never served as HTML.
std::string guess(std::string_view bytes, std::string_view filename);

}  // namespace PictureType
