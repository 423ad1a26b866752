#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Finds where a request's head ends in the bytes received so far, and judges
// the head before anything parses it: its size, its line lengths and count,
// and framing that two readers could take two ways. Lines are cut at LF; the
// head ends at the first line that is exactly CRLF after the request line.
// Of two limits broken, the one broken at the earlier byte decides, so a head
// gets the same verdict fed whole or a byte at a time; each byte is looked at
// once, so a head sent a byte at a time costs no more than one sent whole.
class HeadScanner {
public:
    struct Limits {
        size_t maxHeadBytes = 64 * 1024;  // request line, header lines, blank line
        int maxHeaderLines = 100;
        size_t maxLineBytes = 8192;  // any one line, its CRLF included
        size_t maxBodyBytes = 25u * 1024 * 1024;
    };

    enum class Verdict {
        NeedMore,
        Ready,          // the head is complete
        HeadTooLarge,   // 431: too many bytes or lines, or one header line too long
        TargetTooLong,  // 414: the request line too long
        BadLength,      // 400: Content-Length not one plain number, or with Transfer-Encoding
        BadCoding,      // 400: a Transfer-Encoding other than one "chunked"
        BodyTooLarge,   // 413
    };

    explicit HeadScanner(Limits limits) : m_limits(limits) {}

    // buffered: every byte received so far for this request (only ever grows).
    Verdict scan(std::string_view buffered);
    // Forgets the request, for the next one on the same connection.
    void reset();

    // Once Ready: the head's length.
    size_t headBytes() const { return m_headEnd; }
    const Limits& limits() const { return m_limits; }

private:
    Verdict judgeHead(std::string_view head) const;
    Verdict refuse(Verdict verdict) { return *(m_refusal = verdict); }

    Limits m_limits;
    size_t m_scanned = 0;    // bytes looked at for line ends
    size_t m_lineStart = 0;  // start of the line being scanned
    int m_lines = 0;         // complete lines, the request line included
    size_t m_headEnd = 0;    // 0 until the blank line is seen
    std::optional<Verdict> m_refusal;
    std::optional<Verdict> m_verdict;  // once the head is complete
};
