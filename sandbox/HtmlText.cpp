/*
 * Turns text into HTML: one function escapes a single value, the other puts finished body lines
 * into a fixed page skeleton. The page function escapes its title but not its body lines, so
 * callers escape each value before building a line from it.
 */
#include "sandbox/HtmlText.h"

namespace HtmlText {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersand of an entity just written is not escaped again.
    // UTF-8 multibyte characters contain none of these bytes and pass unchanged.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string page(std::string_view title, const std::vector<std::string>& bodyLines) {
    std::vector<std::string> lines = {
        "<!DOCTYPE html>",
        "<html lang=\"zh-CN\">",
        "<head>",
        "<meta charset=\"utf-8\">",
        "<title>" + escape(title) + "</title>",
        "<style>body{font-family:sans-serif;margin:2em;}table{border-collapse:collapse;}"
        "td,th{border:1px solid #ccc;padding:4px 8px;text-align:left;}</style>",
        "</head>",
        "<body>",
    };
    lines.insert(lines.end(), bodyLines.begin(), bodyLines.end());
    lines.push_back("</body>");
    lines.push_back("</html>");
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace HtmlText
