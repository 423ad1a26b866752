/*
 * Feeds request heads to a scanner that judges them before they are parsed as HTTP: more bytes
 * needed, ready, too large, or malformed in length or coding. Each text is judged once as a whole
 * and once growing byte by byte, and both must give the same verdict, because a network may split
 * a head anywhere. The scanner keeps its place between calls, so each run uses a fresh one or a
 * reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "sandbox/HeadScanner.h"

namespace {

using Verdict = HeadScanner::Verdict;

// Small bounds keep the texts below short while each limit can still be passed by itself.
HeadScanner::Limits smallLimits() {
    HeadScanner::Limits limits;
    limits.maxHeadBytes = 200;
    limits.maxHeaderLines = 3;
    limits.maxLineBytes = 60;
    limits.maxBodyBytes = 1000;
    return limits;
}

// The verdict on the whole text, and on the same bytes fed one at a time.
Verdict wholeAndByByte(const std::string& text, Verdict* byByte, size_t* headBytes = nullptr) {
    HeadScanner whole(smallLimits());
    const Verdict verdict = whole.scan(text);
    if (headBytes) *headBytes = whole.headBytes();
    HeadScanner fed(smallLimits());
    *byByte = Verdict::NeedMore;
    // Each call gets all the bytes so far, not just the new one. The loop stops at the first
    // verdict other than NeedMore, so a verdict given too early shows up as a difference.
    for (size_t n = 1; n <= text.size() && *byByte == Verdict::NeedMore; ++n)
        *byByte = fed.scan(std::string_view(text).substr(0, n));
    return verdict;
}

TEST(HeadScanner, VerdictsAreTheSameWholeOrByteByByte) {
    // The line limit of 60 includes the line end: "A: ", 55 letters and CRLF make exactly 60 and
    // pass, while 56 letters fail. The unfinished head is refused by its total, as 16 + 3 * 55 +
    // 33 = 214 bytes exceed 200 though no line is too long. Only an empty line ending in CRLF
    // closes the head; a bare LF does not. A length together with a transfer coding is refused
    // even when each would be valid alone.
    const struct {
        const char* label;
        std::string text;
        Verdict verdict;
    } cases[] = {
        {"no blank line yet", "GET / HTTP/1.1\r\nHost: x\r\n", Verdict::NeedMore},
        {"complete", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Ready},
        {"a bare LF line is no end", "GET / HTTP/1.1\r\nA: b\n\n", Verdict::NeedMore},
        {"a bare LF line, then the end", "GET / HTTP/1.1\r\nA: b\n\r\n", Verdict::Ready},
        {"three header lines", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", Verdict::Ready},
        {"four header lines", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n",
         Verdict::HeadTooLarge},
        {"too long in short lines, unfinished",
         "GET / HTTP/1.1\r\nA: " + std::string(50, 'a') + "\r\nB: " + std::string(50, 'b') +
             "\r\nC: " + std::string(50, 'c') + "\r\nD: " + std::string(30, 'd'),
         Verdict::HeadTooLarge},
        {"a body is not waited for", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel",
         Verdict::Ready},
        {"a header line at the line limit",
         "GET / HTTP/1.1\r\nA: " + std::string(55, 'a') + "\r\n\r\n", Verdict::Ready},
        {"a header line over it", "GET / HTTP/1.1\r\nA: " + std::string(56, 'a') + "\r\n\r\n",
         Verdict::HeadTooLarge},
        {"a header line over it, unfinished", "GET / HTTP/1.1\r\nA: " + std::string(60, 'a'),
         Verdict::HeadTooLarge},
        {"a request line over it", "GET /" + std::string(60, 'a') + " HTTP/1.1\r\n\r\n",
         Verdict::TargetTooLong},
        {"a request line over it, unfinished", "GET /" + std::string(300, 'a'),
         Verdict::TargetTooLong},
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n",
         Verdict::BodyTooLarge},
        {"lengths differ", "POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\n",
         Verdict::BadLength},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n",
         Verdict::BadLength},
        {"length empty", "POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", Verdict::BadLength},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding:  Chunked \r\n\r\n", Verdict::Ready},
        {"another coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
         Verdict::BadCoding},
        {"chunked twice", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, chunked\r\n\r\n",
         Verdict::BadCoding},
        {"two coding lines",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         Verdict::BadCoding},
        {"length and chunked",
         "POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         Verdict::BadLength},
        {"padded length", "POST / HTTP/1.1\r\nContent-Length:  5 \t\r\n\r\nhello", Verdict::Ready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Verdict byByte;
        // This call also fills in the byte-by-byte verdict, so it has to come before the check
        // that reads it.
        EXPECT_EQ(wholeAndByByte(c.text, &byByte), c.verdict);
        EXPECT_EQ(byByte, c.verdict);
    }
}

TEST(HeadScanner, SaysWhereTheHeadEnds) {
    HeadScanner small(smallLimits());
    const std::string request = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET";
    ASSERT_EQ(small.scan(request), Verdict::Ready);
    // The head includes its blank line: 17 + 19 + 2 = 38 bytes, which is where the body begins.
    // The body and the start of a next request behind it are not counted.
    EXPECT_EQ(small.headBytes(), request.find("hello"));

    // The next request on the connection starts afresh.
    small.reset();
    // An unfinished head must ask for more again, so neither the verdict nor the position of the
    // finished request may survive the reset.
    EXPECT_EQ(small.scan("GET / HTTP/1.1\r\n"), Verdict::NeedMore);
}

}  // namespace
