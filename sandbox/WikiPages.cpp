/*
 * Builds the documentation pages from the method descriptions that also drive the lookup in the
 * server. Each page is a list of finished HTML pieces handed to HtmlText::page(), so any text that
 * comes from a description, the root address or a request goes through escape() before it joins
 * the list. index() links to the pages that method() renders, and notFound() answers for other
 * paths.
 */
#include "sandbox/WikiPages.h"

#include "sandbox/HtmlText.h"

using HtmlText::escape;

namespace WikiPages {

namespace {

// Escapes each cell itself, so callers pass plain text; a cell escaped beforehand would show its
// entities to the reader. The tag is inserted as it stands and must be a bare element name, such
// as th for a heading row.
std::string row(const std::vector<std::string>& cells, const char* tag = "td") {
    std::string out = "<tr>";
    for (const std::string& cell : cells)
        out += std::string("<") + tag + ">" + escape(cell) + "</" + tag + ">";
    return out + "</tr>";
}

std::string requestWay(SubmitMethod submit) {
    switch (submit) {
        case SubmitMethod::Get:
            return "GET";
        case SubmitMethod::Post:
            return "POST（application/x-www-form-urlencoded）";
        case SubmitMethod::PostMultipart:
            return "POST（multipart/form-data）";
    }
    // Reached only by a value outside the cases above; the page then shows an empty request
    // method.
    return {};
}

}  // namespace

// The parameter table opens in the initial list, and access_token is written there by hand because
// it applies to every method. The loop adds the method's own rows, and the insert after it closes
// that table and opens the one for the returned fields. Keep this order when adding sections, or
// rows land in the wrong table.
std::string method(const ApiMethod& method, const std::string& rootUrl) {
    std::vector<std::string> body = {
        "<h1>" + escape(method.path) + "</h1>",
        "<p>" + escape(method.displayName) + "</p>",
        "<p>" + escape(method.summary) + "</p>",
        "<h2><span>接口地址</span></h2>",
        "<p>" + escape(rootUrl + "/2/" + method.path + ".json") + "</p>",
        "<h2><span>返回格式</span></h2>",
        "<p>JSON（UTF-8）</p>",
        "<h2><span>请求方式</span></h2>",
        "<p>" + escape(requestWay(method.submit)) + "</p>",
        "<h2><span>授权要求</span></h2>",
        "<p>需要access_token</p>",
        "<h2><span>请求参数</span></h2>",
        "<table class=\"parameters\">",
        row({"名称", "必填", "类型", "含义"}, "th"),
        row({"access_token", "true", "string",
             "令牌接口发给的访问令牌；放在查询串或表单中，或以请求头“Authorization: OAuth2 "
             "令牌”提交。"}),
    };
    for (const ApiParam& param : method.params)
        body.push_back(
            row({param.name, param.required ? "true" : "false", param.type, param.description}));
    body.insert(body.end(),
                {
                    "</table>",
                    "<h2><span>参数的读法</span></h2>",
                    "<p>参数值以UTF-8编码；只解码“%XX”形式的转义，“+”和单独的“%”按原样保留。</p>",
                    "<h2><span>返回字段说明</span></h2>",
                    "<table class=\"fields\">",
                    row({"字段", "类型", "含义"}, "th"),
                });
    for (const ApiField& field : method.fields)
        body.push_back(row({field.name, field.type, field.description}));
    body.push_back("</table>");
    body.push_back("<p><a href=\"/wiki/\">全部接口</a></p>");
    return HtmlText::page(method.path + " - Quillo 开放平台文档", body);
}

std::string index() {
    std::vector<std::string> body = {"<h1>Quillo 开放平台接口文档</h1>", "<ul>"};
    for (const ApiMethod& method : apiMethods()) {
        // Both the link target and its text are escaped, as one sits inside a quoted attribute.
        body.push_back("<li><a href=\"" + escape(method.docPath()) + "\">" + escape(method.path) +
                       "</a> " + escape(method.displayName) + "</li>");
    }
    body.push_back("</ul>");
    return HtmlText::page("Quillo 开放平台接口文档", body);
}

// Only builds the text; the caller sets the status. The path comes from the request, hence the
// escape.
std::string notFound(const std::string& path) {
    return HtmlText::page("页面不存在 - Quillo 开放平台文档",
                          {"<h1>页面不存在</h1>", "<p>没有这个文档页面：" + escape(path) + "</p>",
                           "<p><a href=\"/wiki/\">全部接口</a></p>"});
}

}  // namespace WikiPages
