#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One part of a multipart/form-data body. Names are bytes as sent, with the
// browsers' escapes %22, %0D and %0A turned back into '"', CR and LF.
struct MultipartPart {
    std::string name;
    std::optional<std::string> filename;  // present for a file part
    std::string contentType;              // empty when the part has none
    std::string content;                  // the bytes between header and next delimiter
};

// A reader of multipart/form-data bodies: pure functions over bytes, so any
// input can be thrown at them. Each throws MultipartError for a body or
// header it cannot read.
namespace MultipartParser {

constexpr size_t kMaxParts = 64;
constexpr size_t kMaxHeaderBytes = 8192;

// The boundary parameter of a Content-Type header (quoted or not).
std::string boundaryOf(std::string_view contentType);

// The parts, in body order. Accepts a preamble before the first delimiter
// (the platform's uploader may begin its body with "--" CRLF), whitespace
// after a delimiter, and a body that ends right after the closing "--".
// A body that stops before its closing delimiter is an error.
std::vector<MultipartPart> parse(std::string_view body, std::string_view boundary);

// The text of a text part. The platform's uploader writes a CRLF of its own
// after each text value, and the single byte 0x00 for an empty value; both
// are taken off here, so its bodies and a browser's read alike.
std::string textValue(const MultipartPart& part);

}  // namespace MultipartParser
