/*
 * Builds multipart bodies byte by byte and checks what MultipartParser makes of them: the parts it
 * finds, the text value of each, the bodies it refuses and the boundary it reads from a content
 * type. The good cases pair a body with its expected parts, and the first of them is reused to try
 * every possible cut. Either a body reads whole or MultipartError is thrown; a partial result is
 * not accepted.
 */
#include "sandbox/MultipartParser.h"

#include <gtest/gtest.h>

#include "sandbox/SandboxErrors.h"

namespace {

// The boundary itself starts with 27 dashes, so a delimiter line in a body, which puts -- in
// front, starts with 29. A parser that counted dashes instead of comparing the whole boundary
// would go wrong here.
const std::string B = std::string(27, '-') + "140beb9";
const std::string CRLF = "\r\n";
// Content made to confuse a text parser: a zero byte, line ends and a line that starts with two
// dashes. The lengths are given because a string built from the bare literal would stop at the
// zero byte. The 9 takes in the literal's own terminator, so the content ends in a zero byte, not
// in CRLF, and textValue has no line end to take off.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\r\n--x\r\n", 9);

std::string disposition(const std::string& name) {
    return "Content-Disposition: form-data; name=\"" + name + "\"" + CRLF;
}

// Neither name is escaped here; cases that need a quote or a line break inside a name write it as
// %22 or %0D%0A themselves.
std::string fileDisposition(const std::string& name, const std::string& file) {
    return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file + "\"" +
           CRLF;
}

// filename is optional because a part without one is a plain field, which is not the same as a
// file with an empty name. content is the exact bytes between the headers and the CRLF before the
// next delimiter, while text is what textValue makes of them.
struct Expected {
    std::string name;
    std::optional<std::string> filename;
    std::string contentType;
    std::string content;
    std::string text;  // textValue of the part
};

struct GoodCase {
    const char* label;
    std::string body;
    std::vector<Expected> parts;
};

// The CRLF before a delimiter belongs to the delimiter. The uploader writes two after a text, so
// "hi" arrives as content "hi\r\n" and textValue takes the extra one off; curl writes one and
// "hello" arrives as it is. A status of a single zero byte stands for an empty one. A lone "--"
// line before the first delimiter is skipped like a preamble, and a delimiter followed by other
// text, such as xyz, is still content.
std::vector<GoodCase> goodCases() {
    return {
        // The uploader's worked example, line by line.
        {"worked example",
         "--" + B + CRLF + disposition("status") + CRLF + "hi" + CRLF + CRLF + "--" + B + CRLF +
             fileDisposition("pic", "C:\\a.png") + "Content-Type: image/x-png" + CRLF + CRLF +
             kPng + CRLF + "--" + B + "--" + CRLF,
         {{"status", std::nullopt, "", "hi\r\n", "hi"},
          {"pic", "C:\\a.png", "image/x-png", kPng, kPng}}},
        {"publish order, empty status as 0x00",
         "--" + B + CRLF + fileDisposition("pic", "/home/u/cat.PNG") +
             "Content-Type: image/unknow" + CRLF + CRLF + kPng + CRLF + "--" + B + CRLF +
             disposition("status") + CRLF + std::string(1, '\0') + CRLF + CRLF + "--" + B + "--" +
             CRLF,
         {{"pic", "/home/u/cat.PNG", "image/unknow", kPng, kPng},
          {"status", std::nullopt, "", std::string("\0\r\n", 3), ""}}},
        {"empty dictionary", "--" + CRLF + "--" + B + "--" + CRLF, {}},
        {"first entry dropped by the uploader",
         "--" + CRLF + "--" + B + CRLF + disposition("status") + CRLF + "ok" + CRLF + CRLF + "--" +
             B + "--" + CRLF,
         {{"status", std::nullopt, "", "ok\r\n", "ok"}}},
        {"curl -F",
         "--" + B + CRLF + disposition("status") + CRLF + "hello" + CRLF + "--" + B + CRLF +
             fileDisposition("pic", "p.png") + "Content-Type: image/png" + CRLF + CRLF + "PNG" +
             CRLF + "--" + B + "--" + CRLF,
         {{"status", std::nullopt, "", "hello", "hello"},
          {"pic", "p.png", "image/png", "PNG", "PNG"}}},
        {"preamble, epilogue, no CRLF at the end",
         "This is a preamble." + CRLF + "--" + B + CRLF + disposition("a") + CRLF + "1" + CRLF +
             "--" + B + "--" + CRLF + "epilogue --" + B + "--",
         {{"a", std::nullopt, "", "1", "1"}}},
        {"closing delimiter without CRLF",
         "--" + B + CRLF + disposition("a") + CRLF + "1" + CRLF + "--" + B + "--",
         {{"a", std::nullopt, "", "1", "1"}}},
        {"escaped names, backslashes kept",
         "--" + B + CRLF + fileDisposition("a%22b%0D%0Ac", "C:\\d%22x\\y.gif") + CRLF + "G" + CRLF +
             "--" + B + "--" + CRLF,
         {{"a\"b\r\nc", "C:\\d\"x\\y.gif", "", "G", "G"}}},
        {"boundary-like bytes inside content",
         "--" + B + CRLF + fileDisposition("f", "f.bin") + CRLF + "x" + CRLF + "--" + B + "xyz" +
             CRLF + "--" + B + "--" + CRLF,
         {{"f", "f.bin", "", "x\r\n--" + B + "xyz", "x\r\n--" + B + "xyz"}}},
        {"whitespace after a delimiter, lower-case header, unquoted name",
         "--" + B + " \t" + CRLF + "content-disposition: FORM-DATA;name=status" + CRLF +
             "content-type: text/plain; charset=utf-8" + CRLF + CRLF + "s" + CRLF + "--" + B +
             "--" + CRLF,
         {{"status", std::nullopt, "text/plain; charset=utf-8", "s", "s"}}},
        {"empty file",
         "--" + B + CRLF + fileDisposition("pic", "e.png") + CRLF + CRLF + "--" + B + "--",
         {{"pic", "e.png", "", "", ""}}},
    };
}

TEST(MultipartParser, ReadsTheUploadersBodiesAndOrdinaryOnes) {
    for (const GoodCase& c : goodCases()) {
        SCOPED_TRACE(c.label);
        const std::vector<MultipartPart> parts = MultipartParser::parse(c.body, B);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(parts[i].name, c.parts[i].name);
            EXPECT_EQ(parts[i].filename, c.parts[i].filename);
            EXPECT_EQ(parts[i].contentType, c.parts[i].contentType);
            EXPECT_EQ(parts[i].content, c.parts[i].content);
            EXPECT_EQ(MultipartParser::textValue(parts[i]), c.parts[i].text);
        }
    }
}

TEST(MultipartParser, RefusesBodiesItCannotRead) {
    // A complete part with no closing delimiter after it, so it serves as a cut body by itself and
    // as a building block for the others.
    const std::string part = "--" + B + CRLF + disposition("a") + CRLF + "1" + CRLF;
    std::string manyParts;
    // The loop includes kMaxParts, which makes one part too many. The body built from these is
    // closed properly, so the number of parts is the only reason to refuse it.
    for (size_t i = 0; i <= MultipartParser::kMaxParts; ++i) manyParts += part;
    const struct {
        const char* label;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"no delimiter", "hello world"},
        {"other boundary",
         "--abc" + CRLF + disposition("a") + CRLF + "1" + CRLF + "--abc--" + CRLF},
        {"cut in the headers", "--" + B + CRLF + "Content-Disposition: form-da"},
        {"cut in the content", "--" + B + CRLF + disposition("a") + CRLF + "12345"},
        {"no closing delimiter", part},
        {"cut after a delimiter", part + "--" + B + CRLF},
        {"cut inside the closing delimiter", part + "--" + B + "-"},
        {"garbage after the first delimiter",
         "--" + B + "xx" + CRLF + disposition("a") + CRLF + "1"},
        {"no Content-Disposition",
         "--" + B + CRLF + "Content-Type: text/plain" + CRLF + CRLF + "1" + CRLF + "--" + B + "--"},
        {"no headers at all", "--" + B + CRLF + CRLF + "1" + CRLF + "--" + B + "--"},
        {"no name", "--" + B + CRLF + "Content-Disposition: form-data; filename=\"x\"" + CRLF +
                        CRLF + "1" + CRLF + "--" + B + "--"},
        {"not form-data", "--" + B + CRLF + "Content-Disposition: attachment; name=\"a\"" + CRLF +
                              CRLF + "1" + CRLF + "--" + B + "--"},
        {"unclosed quote", "--" + B + CRLF + "Content-Disposition: form-data; name=\"a" + CRLF +
                               CRLF + "1" + CRLF + "--" + B + "--"},
        {"header without colon",
         "--" + B + CRLF + disposition("a") + "oops" + CRLF + CRLF + "1" + CRLF + "--" + B + "--"},
        {"header too long", "--" + B + CRLF + disposition("a") +
                                "X-Pad: " + std::string(MultipartParser::kMaxHeaderBytes, 'p') +
                                CRLF + CRLF + "1" + CRLF + "--" + B + "--"},
        {"too many parts", manyParts + "--" + B + "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The boundary is the same for all cases, so the one with --abc fails for having no
        // delimiter that matches. In the header that is too long the padding alone uses up
        // kMaxHeaderBytes, and the rest of that body is well formed.
        EXPECT_THROW(MultipartParser::parse(c.body, B), MultipartError);
    }
}

// Every cut of a body before its closing "--" is an error; from there on the
// body reads whole. No cut point yields a part that was not sent.
TEST(MultipartParser, EveryTruncationIsAnError) {
    const std::string body = goodCases()[0].body;
    // The offset just past the closing delimiter: two dashes, the 34 characters of the boundary
    // and two more dashes, 38 bytes in all. The CRLF after it is not needed, so the last three
    // lengths tried have to parse.
    const size_t complete = body.rfind("--" + B + "--") + B.size() + 4;
    for (size_t length = 0; length <= body.size(); ++length) {
        SCOPED_TRACE(length);
        // A view of the first bytes of body, without a copy. Passing the length keeps the zero
        // bytes in the picture from ending it early.
        const std::string_view cut(body.data(), length);
        if (length < complete) {
            EXPECT_THROW(MultipartParser::parse(cut, B), MultipartError);
        } else {
            // Two parts, status and pic, as in the worked example the body was taken from.
            EXPECT_EQ(MultipartParser::parse(cut, B).size(), 2u);
        }
    }
}

// The type and the parameter name are matched without regard to case, but the value keeps its own:
// XyZ stays XyZ. Quotes let a boundary contain a space or a semicolon, so splitting at each
// semicolon first would cut "a b;c" short. Other parameters may stand before or after it.
TEST(MultipartParser, BoundaryComesFromTheContentType) {
    const struct {
        std::string contentType;
        std::string boundary;
    } good[] = {
        {"multipart/form-data; boundary=" + B, B},
        {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
        {"Multipart/Form-Data;Boundary=XyZ; charset=utf-8", "XyZ"},
        {"multipart/form-data; charset=utf-8; boundary=q", "q"},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(MultipartParser::boundaryOf(c.contentType), c.boundary);
    }
    // Refused here: no boundary, an empty one, a quote left open, a type other than
    // multipart/form-data even with a boundary, and a boundary of 201 characters.
    const std::string bad[] = {
        "multipart/form-data",
        "multipart/form-data; boundary=",
        "multipart/form-data; boundary=\"open",
        "text/plain; boundary=x",
        "multipart/form-data; boundary=" + std::string(201, 'b'),
    };
    for (const std::string& contentType : bad) {
        SCOPED_TRACE(contentType);
        EXPECT_THROW(MultipartParser::boundaryOf(contentType), MultipartError);
    }
}

}  // namespace
