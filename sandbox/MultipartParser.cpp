/*
 * Splits a multipart/form-data body into parts held in memory. The caller takes the boundary from
 * the Content-Type header, then passes it with the body to the parser, which walks from delimiter
 * to delimiter: it reads a part's headers, then takes everything up to the next real delimiter as
 * content. Nothing is shared between calls, and input that breaks the format ends in an exception,
 * not in a partial list. Text parts get a last clean-up in a separate step, so file content stays
 * byte for byte.
 */
#include "sandbox/MultipartParser.h"

#include "sandbox/SandboxErrors.h"
#include "sandbox/WireText.h"

namespace MultipartParser {

namespace {

constexpr std::string_view kCrlf = "\r\n";

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Only the three escapes below are decoded; another one, such as %41, stays as sent. Near the end
// substr gives fewer than three bytes, which match nothing and are copied.
std::string unescapeName(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string_view rest = raw.substr(i, 3);
        if (rest == "%22") {
            out.push_back('"');
        } else if (rest == "%0D" || rest == "%0d") {
            out.push_back('\r');
        } else if (rest == "%0A" || rest == "%0a") {
            out.push_back('\n');
        } else {
            out.push_back(raw[i]);
            continue;
        }
        // With the loop's own step this passes the three bytes of the escape: a%22b becomes a, a
        // quote, b.
        i += 2;
    }
    return out;
}

// Optional, so that a parameter sent empty can be told from one not sent: name="" is accepted, a
// missing name is not.
struct Disposition {
    std::optional<std::string> name;
    std::optional<std::string> filename;
};

// form-data; name="..."; filename="..." -- a quoted value ends at the next
// quote: backslashes are kept, since Windows paths are sent unescaped.
Disposition parseDisposition(std::string_view value) {
    const size_t semicolon = value.find(';');
    if (WireText::asciiLower(trim(value.substr(0, semicolon))) != "form-data")
        throw MultipartError("部分的Content-Disposition不是form-data");
    Disposition result;
    // Without a semicolon there are no parameters, and the loop below does not run.
    size_t pos = semicolon == std::string_view::npos ? value.size() : semicolon + 1;
    while (pos < value.size()) {
        while (pos < value.size() && (isSpace(value[pos]) || value[pos] == ';')) ++pos;
        const size_t eq = value.find('=', pos);
        // Trailing text without "=" is ignored, not refused.
        if (eq == std::string_view::npos) break;
        const std::string key = WireText::asciiLower(trim(value.substr(pos, eq - pos)));
        pos = eq + 1;
        while (pos < value.size() && isSpace(value[pos])) ++pos;
        std::string_view param;
        if (pos < value.size() && value[pos] == '"') {
            const size_t close = value.find('"', pos + 1);
            if (close == std::string_view::npos) throw MultipartError("引号没有闭合");
            param = value.substr(pos + 1, close - pos - 1);
            // Continues after the closing quote, so a semicolon inside a quoted file name does not
            // end the value.
            pos = close + 1;
        } else {
            const size_t end = std::min(value.find(';', pos), value.size());
            param = trim(value.substr(pos, end - pos));
            pos = end;
        }
        // Unknown parameters are skipped, and the last of a repeated one wins.
        if (key == "name") result.name = unescapeName(param);
        if (key == "filename") result.filename = unescapeName(param);
    }
    return result;
}

MultipartPart parseHeaders(std::string_view block) {
    MultipartPart part;
    bool named = false;
    size_t pos = 0;
    while (pos < block.size()) {
        const size_t end = std::min(block.find(kCrlf, pos), block.size());
        const std::string_view line = block.substr(pos, end - pos);
        // After the last line, which has no CRLF of its own, this lands past the end of the block
        // and stops the loop.
        pos = end + kCrlf.size();
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) throw MultipartError("部分的头部格式错误");
        const std::string key = WireText::asciiLower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (key == "content-disposition") {
            const Disposition disposition = parseDisposition(value);
            if (!disposition.name) throw MultipartError("部分没有name");
            part.name = *disposition.name;
            part.filename = disposition.filename;
            named = true;
        } else if (key == "content-type") {
            part.contentType = std::string(value);
        }
    }
    // An empty header block ends here too, as no part may go without a name.
    if (!named) throw MultipartError("部分缺少Content-Disposition");
    return part;
}

// The next "CRLF--boundary" at or after from that really is a delimiter:
// followed by "--", or by optional whitespace and CRLF.
size_t findDelimiter(std::string_view body, std::string_view delimiter, size_t from) {
    while (true) {
        const size_t at = body.find(delimiter, from);
        if (at == std::string_view::npos) return at;
        size_t after = at + delimiter.size();
        if (body.substr(after, 2) == "--") return at;
        while (after < body.size() && isSpace(body[after])) ++after;
        if (body.substr(after, 2) == kCrlf) return at;
        // A false match is part of the content: with boundary "ab", a line "--abc" does not
        // delimit. The search resumes one byte further on, so a delimiter that overlaps the false
        // match is still found.
        from = at + 1;
    }
}

}  // namespace

std::string boundaryOf(std::string_view contentType) {
    // Parameter names are matched in the lowered copy, but the value is cut from the original,
    // since boundaries are case-sensitive. The offsets must therefore agree in both strings.
    const std::string lower = WireText::asciiLower(contentType);
    if (trim(std::string_view(lower).substr(0, lower.find(';'))) != "multipart/form-data")
        throw MultipartError("不是multipart/form-data请求");
    size_t pos = lower.find(';');
    while (pos != std::string::npos) {
        size_t start = pos + 1;
        while (start < lower.size() && isSpace(lower[start])) ++start;
        if (lower.compare(start, 9, "boundary=") == 0) {
            std::string_view value = contentType.substr(start + 9);
            if (!value.empty() && value.front() == '"') {
                const size_t close = value.find('"', 1);
                if (close == std::string_view::npos) throw MultipartError("boundary引号没有闭合");
                value = value.substr(1, close - 1);
            } else {
                value = trim(value.substr(0, value.find(';')));
            }
            if (value.empty() || value.size() > 200) throw MultipartError("boundary长度不合法");
            return std::string(value);
        }
        // start lies past the semicolon just handled, so each round moves on.
        pos = lower.find(';', start);
    }
    throw MultipartError("缺少boundary");
}

std::vector<MultipartPart> parse(std::string_view body, std::string_view boundary) {
    if (boundary.empty()) throw MultipartError("缺少boundary");
    const std::string dashBoundary = "--" + std::string(boundary);
    const std::string delimiter = std::string(kCrlf) + dashBoundary;

    size_t pos;
    // A delimiter normally includes the CRLF before it, but at the very start of the body there is
    // none, so the bare form is tried first.
    if (body.substr(0, dashBoundary.size()) == dashBoundary) {
        pos = dashBoundary.size();
    } else {
        const size_t first = findDelimiter(body, delimiter, 0);
        if (first == std::string_view::npos) throw MultipartError("请求体中没有分隔线");
        pos = first + delimiter.size();
    }

    std::vector<MultipartPart> parts;
    while (true) {
        // Here pos is just after a delimiter's boundary, on the first round and on later ones.
        if (body.substr(pos, 2) == "--") return parts;  // closing delimiter; epilogue ignored
        while (pos < body.size() && isSpace(body[pos])) ++pos;
        if (body.substr(pos, 2) != kCrlf) throw MultipartError("分隔线之后缺少换行，请求体不完整");
        pos += kCrlf.size();

        size_t contentStart;
        std::string_view headerBlock;
        // A CRLF right here is the blank line of a part without headers; the empty block is then
        // refused by parseHeaders.
        if (body.substr(pos, 2) == kCrlf) {
            contentStart = pos + 2;
        } else {
            // Look no further than the limit: a body of garbage is not scanned whole.
            const std::string_view window = body.substr(pos, kMaxHeaderBytes + 4);
            const size_t end = window.find("\r\n\r\n");
            if (end == std::string_view::npos) {
                // A window longer than the limit means the headers ran on too long; a shorter one
                // means the body ended first.
                if (window.size() > kMaxHeaderBytes) throw MultipartError("部分的头部过长");
                throw MultipartError("部分的头部不完整");
            }
            headerBlock = window.substr(0, end);
            contentStart = pos + end + 4;
        }
        MultipartPart part = parseHeaders(headerBlock);

        // The search starts at the content itself, so a part with no content, whose delimiter
        // follows at once, gives an empty string.
        const size_t next = findDelimiter(body, delimiter, contentStart);
        if (next == std::string_view::npos) throw MultipartError("请求体不完整，缺少结束分隔线");
        // Checked before adding, so 64 parts are accepted and a 65th is refused.
        if (parts.size() == kMaxParts) throw MultipartError("部分太多");
        part.content = std::string(body.substr(contentStart, next - contentStart));
        parts.push_back(std::move(part));
        pos = next + delimiter.size();
    }
}

std::string textValue(const MultipartPart& part) {
    std::string value = part.content;
    // The CRLF has to go first: an empty value sent as 0x00 CR LF is down to the single zero byte
    // only after this. At most one CRLF is taken off.
    if (value.size() >= 2 && value.compare(value.size() - 2, 2, kCrlf) == 0)
        value.resize(value.size() - 2);
    // Built with a length, because a literal "\0" would convert to an empty string.
    if (value == std::string(1, '\0')) value.clear();
    return value;
}

}  // namespace MultipartParser
