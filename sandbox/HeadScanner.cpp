/*
 * Judges a request head step by step: scan() gets the whole buffer after each receive and goes on
 * from where it last stopped. Its offsets count from the start of the request, so a caller may
 * only append to the buffer until reset(). Once the end of the head is found, judgeHead() reads
 * the framing headers, and from then on just the number of buffered bytes matters. A refusal is
 * remembered and given again.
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

bool sameName(std::string_view name, std::string_view lowerName) {
    return name.size() == lowerName.size() &&
           std::equal(name.begin(), name.end(), lowerName.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// Eighteen digits fit 64 bits, so the later std::stoull() cannot overflow; signs, lists and an
// empty value fail.
bool plainNumber(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void HeadScanner::reset() { *this = HeadScanner(m_limits); }

HeadScanner::Verdict HeadScanner::scan(std::string_view buffered) {
    if (m_refusal) return *m_refusal;
    if (m_headEnd) return bodyVerdict(buffered.size());
    while (m_scanned < buffered.size()) {
        const size_t lf = buffered.find('\n', m_scanned);
        if (lf == std::string_view::npos) {
            m_scanned = buffered.size();
            break;
        }
        m_scanned = lf + 1;
        const std::string_view line = buffered.substr(m_lineStart, m_scanned - m_lineStart);
        m_lineStart = m_scanned;
        // A blank first line counts as the request line, not as the end. "GET / HTTP/1.1\r\n\r\n"
        // has its second LF at offset 17, so m_headEnd becomes 18.
        if (m_lines > 0 && line == "\r\n") {
            m_headEnd = m_scanned;
            break;
        }
        // The extra one is the request line: with a limit of 2, a fourth line is refused.
        if (++m_lines > m_limits.maxHeaderLines + 1) return *(m_refusal = Verdict::HeadTooLarge);
    }
    // Body bytes behind a found end do not count; without an end, all that is buffered does.
    if ((m_headEnd ? m_headEnd : buffered.size()) > m_limits.maxHeadBytes)
        return *(m_refusal = Verdict::HeadTooLarge);
    if (!m_headEnd) return Verdict::NeedMore;
    const Verdict verdict = judgeHead(buffered.substr(0, m_headEnd));
    if (verdict != Verdict::Ready) return *(m_refusal = verdict);
    return bodyVerdict(buffered.size());
}

HeadScanner::Verdict HeadScanner::bodyVerdict(size_t buffered) const {
    // With a head of 100 bytes and 20 of body to gather, 119 are too few and 120 are Ready.
    return buffered >= m_headEnd + m_gatheredBody ? Verdict::Ready : Verdict::NeedMore;
}

HeadScanner::Verdict HeadScanner::judgeHead(std::string_view head) {
    std::optional<std::string_view> length;
    bool transferEncoding = false;
    bool expectContinue = false;
    size_t start = head.find('\n') + 1;  // past the request line
    while (start < head.size()) {
        const size_t lf = head.find('\n', start);
        const std::string_view line = head.substr(start, lf - start + 1);
        start = lf + 1;
        // The library skips lines that do not end in CRLF; so does this.
        if (line.size() < 2 || line[line.size() - 2] != '\r') continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1, line.size() - 2 - colon - 1));
        if (sameName(name, "content-length")) {
            // A repeated length passes only as the same text: "5" and "5" do, "5" and "05" do not.
            if (!plainNumber(value) || (length && *length != value)) return Verdict::BadFraming;
            length = value;
        } else if (sameName(name, "transfer-encoding")) {
            transferEncoding = true;
        } else if (sameName(name, "expect")) {
            expectContinue = true;
        }
    }
    // Each header frames the body in its own way; together they could disagree on where it ends.
    if (transferEncoding && length) return Verdict::BadFraming;
    const size_t bodyBytes = length ? std::stoull(std::string(*length)) : 0;
    if (bodyBytes > m_limits.maxBodyBytes) return Verdict::BodyTooLarge;
    // A chunked body, one the client sends only after "100 Continue", or a
    // large one is read by whoever handles the request.
    m_bodyLeftToRead = transferEncoding || expectContinue || bodyBytes > m_limits.gatheredBodyBytes;
    // Zero lets bodyVerdict() answer Ready on the head alone.
    m_gatheredBody = m_bodyLeftToRead ? 0 : bodyBytes;
    return Verdict::Ready;
}
