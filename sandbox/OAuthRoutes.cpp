#include "sandbox/OAuthRoutes.h"

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/FormParser.h"
#include "sandbox/OAuthPages.h"
#include "sandbox/Replies.h"
#include "sandbox/RequestInput.h"
#include "sandbox/SandboxErrors.h"

namespace {

const std::vector<std::string> kAuthorizeNames{"client_id", "response_type", "redirect_uri"};
const std::vector<std::string> kTokenNames{"grant_type", "code", "client_id", "client_secret",
                                           "redirect_uri"};

std::string field(const FormFields& fields, const char* name) {
    return fields.text(name).toStdString();
}

// Why the authorization request is refused, or empty when it is acceptable.
std::string refusal(const AuthRegistry& auth, const FormFields& fields) {
    if (!auth.isRegisteredClient(field(fields, "client_id"))) return "应用不存在：client_id错误。";
    if (field(fields, "response_type") != "code") return "不支持的response_type，只支持code。";
    if (!auth.isRegisteredRedirect(field(fields, "redirect_uri")))
        return "redirect_uri与应用登记的回调地址不一致。";
    return {};
}

void showAuthorizePage(SandboxContext& context, const httplib::Request& req,
                       httplib::Response& res) {
    FormFields fields;
    try {
        fields = FormParser::parseApiForm(RequestInput::rawQuery(req), kAuthorizeNames);
    } catch (const FormError& e) {
        return Replies::html(res, 400, OAuthPages::error(e.what()));
    }
    const std::string why = refusal(context.auth, fields);
    if (!why.empty()) return Replies::html(res, 400, OAuthPages::error(why));
    Replies::html(
        res, 200,
        OAuthPages::login(field(fields, "client_id"), field(fields, "redirect_uri"), {}, {}));
}

void submitLogin(SandboxContext& context, const httplib::Request& req, httplib::Response& res) {
    FormFields fields;
    try {
        fields = FormParser::parseHtmlForm(req.body);
    } catch (const FormError& e) {
        return Replies::html(res, 400, OAuthPages::error(e.what()));
    }
    // The hidden fields came back from the browser: check them again.
    const std::string why = refusal(context.auth, fields);
    if (!why.empty()) return Replies::html(res, 400, OAuthPages::error(why));
    const std::string clientId = field(fields, "client_id");
    const std::string redirectUri = field(fields, "redirect_uri");
    const std::string account = field(fields, "account");
    if (!context.auth.checkLogin(account, field(fields, "password"))) {
        return Replies::html(
            res, 200,
            OAuthPages::login(clientId, redirectUri, account, "账号或密码错误，请重新输入。"));
    }
    const std::string code = context.auth.issueCode(clientId, redirectUri);
    const char joiner = redirectUri.find('?') == std::string::npos ? '?' : '&';
    res.set_header("Cache-Control", "no-store");
    res.set_redirect(redirectUri + joiner + "code=" + code, 302);
}

TokenRequest tokenRequest(const FormFields& fields) {
    TokenRequest request;
    const std::pair<const char*, std::string*> wanted[] = {{"client_id", &request.clientId},
                                                           {"client_secret", &request.clientSecret},
                                                           {"redirect_uri", &request.redirectUri},
                                                           {"code", &request.code}};
    for (const auto& [name, target] : wanted) {
        *target = field(fields, name);
        if (target->empty()) throw ApiErrors::invalidRequest(std::string("缺少参数") + name);
    }
    return request;
}

void issueToken(SandboxContext& context, const httplib::Request& req, httplib::Response& res) {
    try {
        FormFields fields = FormParser::parseApiForm(RequestInput::rawQuery(req), kTokenNames);
        if (!req.body.empty()) fields.merge(FormParser::parseApiForm(req.body, kTokenNames));
        const std::string grantType = field(fields, "grant_type");
        if (grantType.empty()) throw ApiErrors::invalidRequest("缺少参数grant_type");
        TokenGrant grant;
        if (grantType == "authorization_code") {
            grant = context.auth.exchangeCode(tokenRequest(fields));
        } else if (grantType == "refresh_token") {
            grant = context.auth.refresh(tokenRequest(fields));
        } else {
            throw ApiErrors::unsupportedGrant();
        }
        res.set_header("Pragma", "no-cache");
        Replies::json(res, 200, ApiJson::token(grant));
    } catch (const FormError& e) {
        Replies::error(res, ApiErrors::invalidRequest(e.what()), req.path);
    } catch (const ApiError& e) {
        Replies::error(res, e, req.path);
    }
}

}  // namespace

void installOAuthRoutes(httplib::Server& server, SandboxContext& context) {
    server.Get("/oauth2/authorize",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   showAuthorizePage(context, req, res);
               });
    server.Post("/oauth2/authorize",
                [&context](const httplib::Request& req, httplib::Response& res) {
                    submitLogin(context, req, res);
                });
    server.Post("/oauth2/access_token",
                [&context](const httplib::Request& req, httplib::Response& res) {
                    issueToken(context, req, res);
                });
    server.Get("/oauth2/access_token", [](const httplib::Request& req, httplib::Response& res) {
        Replies::error(res, ApiErrors::methodNotAllowed("POST"), req.path);
    });
    server.Get("/oauth2/default.html", [](const httplib::Request&, httplib::Response& res) {
        Replies::html(res, 200, OAuthPages::done());
    });
}
