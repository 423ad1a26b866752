#pragma once

#include <QString>
#include <QStringView>

// Documentation pages as the sandbox's site serves them, built to a size: a
// table before the heading, the parameter table after it, a second table
// after that, CRLF line ends throughout.
namespace DocPage {

struct Page {
    QString html;
    QString table;  // what the table pattern must cut out: after the heading up to "</table>"
};

inline void appendUntil(QString& out, QStringView piece, qsizetype size) {
    while (out.size() < size) out += piece;
}

inline Page make(qsizetype totalChars, qsizetype tableChars,
                 QStringView heading = u"<h2><span>请求参数</span></h2>",
                 QStringView tableEnd = u"</table>") {
    static constexpr QStringView filler = u"<p>接口说明 Returns the latest posts 最新状态.</p>\r\n";
    static constexpr QStringView row =
        u"<tr>\r\n<td>access_token</td><td>true</td><td>string</td><td>授权后获得的令牌</td>\r\n</"
        u"tr>\r\n";
    Page page;
    page.html.reserve(totalChars + tableChars + 4096);
    page.html +=
        u"<html><head><meta charset=\"utf-8\"></head><body>\r\n"
        u"<table><tr><td>目录</td></tr></table>\r\n";
    appendUntil(page.html, filler, (totalChars - tableChars) / 2);
    page.html += heading;
    const qsizetype tableStart = page.html.size();
    page.html += u"\r\n<table class=\"parameters\">\r\n";
    appendUntil(page.html, row, tableStart + tableChars - tableEnd.size());
    page.html += tableEnd;
    page.table = page.html.mid(tableStart);
    page.html += u"\r\n<h2><span>返回结果</span></h2>\r\n<table><tr><td>JSON</td></tr></table>\r\n";
    appendUntil(page.html, filler, totalChars - 16);
    page.html += u"</body></html>\r\n";
    return page;
}

}  // namespace DocPage
