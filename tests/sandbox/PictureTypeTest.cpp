/*
 * Checks that PictureType::guess lets leading bytes decide, falls back to the file extension in
 * any letter case, and otherwise answers application/octet-stream.
 */
#include "sandbox/PictureType.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureType, BytesFirstThenNameNeverHtml) {
    // The RIFF row needs its explicit length of 16: as a plain literal it would end at the first
    // NUL, after five bytes.
    const struct {
        std::string bytes;
        std::string filename;
        std::string expected;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n....", 12), "C:\\a.jpg", "image/png"},
        {"\xff\xd8\xff\xe0....", "", "image/jpeg"},
        {"GIF89a....", "x.png", "image/gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "", "image/webp"},
        {"not a picture", "shot.JPEG", "image/jpeg"},
        {"not a picture", "/p/x.Png", "image/png"},
        {"<html><script>alert(1)</script></html>", "page.html", "application/octet-stream"},
        {"", "", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(PictureType::guess(c.bytes, c.filename), c.expected);
    }
}

}  // namespace
