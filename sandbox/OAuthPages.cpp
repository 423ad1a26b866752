/*
 * Builds the HTML pages of the authorization flow as lists of fragments handed to HtmlText::page
 * with a title. The login form posts back to /oauth2/authorize and carries the request's
 * parameters along as hidden fields, so nothing has to be remembered between showing the form and
 * receiving it. Request values, messages and the test account go through escape() before they
 * enter the markup.
 */
#include "sandbox/OAuthPages.h"

#include "sandbox/HtmlText.h"

using HtmlText::escape;

namespace OAuthPages {

std::string login(const AuthorizeRequest& request, const std::string& account,
                  const std::string& message, const TestAccount& testAccount) {
    const std::string& clientId = request.clientId;
    const std::string& redirectUri = request.redirectUri;
    // An absent state gives no field at all, while an empty one gives an empty field, so the two
    // can still be told apart when the form comes back.
    const std::string state = request.state ? "<input type=\"hidden\" name=\"state\" value=\"" +
                                                  escape(*request.state) + "\">"
                                            : std::string();
    std::vector<std::string> body = {
        "<h1>Quillo 开放平台</h1>",
        "<p>应用（App Key " + escape(clientId) + "）请求访问你的Quillo账号。" +
            "授权后，它可以读取你的Quillo和资料，并以你的名义发布Quillo和评论。</p>",
        "<p class=\"sandbox\" style=\"background:#ffd;padding:4px\">这是本机的测试平台（沙盒），"
        "不是真正的开放平台。测试账号：<code id=\"test-account\">" +
            escape(testAccount.account) + "</code>　密码：<code id=\"test-password\">" +
            escape(testAccount.password) + "</code></p>",
    };
    if (!message.empty())
        body.push_back("<p class=\"error\" style=\"color:#c00\">" + escape(message) + "</p>");
    // The account name is filled in again after a failed attempt, but the password is not.
    // response_type can be a constant because the callers refuse any other value before they show
    // this form.
    body.insert(body.end(),
                {
                    "<form method=\"post\" action=\"/oauth2/authorize\">",
                    "<input type=\"hidden\" name=\"client_id\" value=\"" + escape(clientId) + "\">",
                    "<input type=\"hidden\" name=\"response_type\" value=\"code\">",
                    "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + escape(redirectUri) +
                        "\">" + state,
                    "<p><label>账号：<input type=\"text\" name=\"account\" value=\"" +
                        escape(account) + "\" autocomplete=\"username\"></label></p>",
                    "<p><label>密码：<input type=\"password\" name=\"password\" "
                    "autocomplete=\"current-password\"></label></p>",
                    "<p><button type=\"submit\" id=\"grant\">授权</button></p>",
                    "</form>",
                });
    return HtmlText::page("应用授权 - Quillo 开放平台", body);
}

std::string error(const std::string& message) {
    return HtmlText::page("授权失败 - Quillo 开放平台",
                          {"<h1>授权失败</h1>", "<p>" + escape(message) + "</p>"});
}

std::string done() {
    return HtmlText::page(
        "授权完成 - Quillo 开放平台",
        {"<h1>授权完成</h1>", "<p>应用已获得授权。授权码在本页的地址中，请回到程序继续操作。</p>"});
}

}  // namespace OAuthPages
