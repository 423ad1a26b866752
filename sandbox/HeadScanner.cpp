/*
 * scan is called again each time more bytes arrive and resumes where it stopped, checking limits
 * line by line until the blank line. judgeHead then reads the framing headers once, over the
 * complete head. Any verdict but NeedMore is kept and returned until reset, so buffered must keep
 * starting at the same request's first byte.
 */
#include "sandbox/HeadScanner.h"

#include <algorithm>
#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Only name is folded, so lowerName must already be lower case. The sizes are compared first
// because std::equal would otherwise run past a shorter lowerName.
bool sameName(std::string_view name, std::string_view lowerName) {
    return name.size() == lowerName.size() &&
           std::equal(name.begin(), name.end(), lowerName.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// Eighteen digits always fit in 64 bits, so std::stoull in judgeHead cannot overflow or throw.
bool plainNumber(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void HeadScanner::reset() { *this = HeadScanner(m_limits); }

HeadScanner::Verdict HeadScanner::scan(std::string_view buffered) {
    if (m_refusal) return *m_refusal;
    if (m_verdict) return *m_verdict;
    // The byte whose arrival breaks the size limit, counted from 1.
    const size_t sizeBreaksAt = m_limits.maxHeadBytes + 1;
    while (m_scanned < buffered.size()) {
        const size_t lf = buffered.find('\n', m_scanned);
        const size_t lineEnd = lf == std::string_view::npos ? buffered.size() : lf + 1;
        // An unfinished line is measured up to the last byte received, so a line that never sends
        // its LF is still refused.
        if (lineEnd - m_lineStart > m_limits.maxLineBytes) {
            const size_t lineBreaksAt = m_lineStart + m_limits.maxLineBytes + 1;
            // With the default limits, a line starting at 60000 breaks its own limit at byte 68193
            // but the head's at 65537, so the head's decides. A request line starts at 0 and
            // breaks at 8193, giving TargetTooLong.
            if (lineBreaksAt > sizeBreaksAt) return refuse(Verdict::HeadTooLarge);
            return refuse(m_lines == 0 ? Verdict::TargetTooLong : Verdict::HeadTooLarge);
        }
        m_scanned = lineEnd;
        if (lf == std::string_view::npos) break;
        const std::string_view line = buffered.substr(m_lineStart, lineEnd - m_lineStart);
        m_lineStart = lineEnd;
        // An empty first line counts as the request line and does not end the head.
        if (m_lines > 0 && line == "\r\n") {
            m_headEnd = lineEnd;
            break;
        }
        // The extra one is the request line: with a limit of 100, the 102nd line is refused unless
        // it is the blank one, which is never counted.
        if (++m_lines > m_limits.maxHeaderLines + 1) return refuse(Verdict::HeadTooLarge);
    }
    // Once the end is known only the head counts, since buffered may already hold body bytes.
    if ((m_headEnd ? m_headEnd : buffered.size()) > m_limits.maxHeadBytes)
        return refuse(Verdict::HeadTooLarge);
    if (!m_headEnd) return Verdict::NeedMore;
    const Verdict verdict = judgeHead(buffered.substr(0, m_headEnd));
    if (verdict != Verdict::Ready) return refuse(verdict);
    return *(m_verdict = verdict);
}

HeadScanner::Verdict HeadScanner::judgeHead(std::string_view head) const {
    std::optional<std::string_view> length;
    int codings = 0;
    bool chunked = false;
    size_t start = head.find('\n') + 1;  // past the request line
    while (start < head.size()) {
        const size_t lf = head.find('\n', start);
        const std::string_view line = head.substr(start, lf - start + 1);
        start = lf + 1;
        // A line without CR before its LF is no header line: the parser
        // after this refuses the head.
        if (line.size() < 2 || line[line.size() - 2] != '\r') continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        // The count leaves out the name, the colon and the CRLF: "Content-Length: 5" yields " 5"
        // before trimming.
        const std::string_view value = trimmed(line.substr(colon + 1, line.size() - 2 - colon - 1));
        if (sameName(name, "content-length")) {
            // A repeated length passes only when its text is identical; "5" and "05" are refused.
            if (!plainNumber(value) || (length && *length != value)) return Verdict::BadLength;
            length = value;
        } else if (sameName(name, "transfer-encoding")) {
            ++codings;
            // The whole value must match, so "gzip, chunked" in one header ends as BadCoding.
            chunked = sameName(value, "chunked");
        }
    }
    // A body framed two ways, or by a coding that leaves its end unknown,
    // could end in one place for us and in another for whoever sent it.
    if (codings > 1 || (codings == 1 && !chunked)) return Verdict::BadCoding;
    if (codings == 1 && length) return Verdict::BadLength;
    const size_t bodyBytes = length ? std::stoull(std::string(*length)) : 0;
    if (bodyBytes > m_limits.maxBodyBytes) return Verdict::BodyTooLarge;
    return Verdict::Ready;
}
