#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Finds where a request's head ends in the bytes received so far, and judges
// the head before any handler sees it: its size and line count, and framing
// that two readers could take two ways. Lines are cut as the HTTP library
// cuts them: at LF; the head ends at the first line that is exactly CRLF
// after the request line. Bytes are fed as they arrive; each byte is looked
// at once, so a head sent a byte at a time costs no more than one sent whole.
class HeadScanner {
public:
    struct Limits {
        size_t maxHeadBytes = 64 * 1024;  // request line, header lines, blank line
        int maxHeaderLines = 100;
        size_t maxBodyBytes = 25u * 1024 * 1024;
        // A body up to this size is gathered with the head, so that a slow
        // client holds nothing but its buffer; a larger one is read later.
        size_t gatheredBodyBytes = 16 * 1024;
    };

    enum class Verdict {
        NeedMore,
        Ready,         // head, and a small body, complete
        HeadTooLarge,  // 431
        BadFraming,    // 400: Content-Length not one plain number, or with Transfer-Encoding
        BodyTooLarge,  // 413
    };

    explicit HeadScanner(Limits limits) : m_limits(limits) {}

    // buffered: every byte received so far for this request (only ever grows).
    Verdict scan(std::string_view buffered);
    // Forgets the request, for the next one on the same connection.
    void reset();

    // Once Ready: the head's length, and whether the body is left to be read.
    size_t headBytes() const { return m_headEnd; }
    bool bodyLeftToRead() const { return m_bodyLeftToRead; }
    const Limits& limits() const { return m_limits; }

private:
    Verdict judgeHead(std::string_view head);
    Verdict bodyVerdict(size_t buffered) const;

    Limits m_limits;
    size_t m_scanned = 0;    // bytes looked at for line ends
    size_t m_lineStart = 0;  // start of the line being scanned
    int m_lines = 0;         // complete lines, the request line included
    size_t m_headEnd = 0;    // 0 until the blank line is seen
    std::optional<Verdict> m_refusal;
    size_t m_gatheredBody = 0;
    bool m_bodyLeftToRead = false;
};
