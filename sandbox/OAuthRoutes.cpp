#include "sandbox/OAuthRoutes.h"

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/FormParser.h"
#include "sandbox/OAuthPages.h"
#include "sandbox/Replies.h"
#include "sandbox/RequestInput.h"
#include "sandbox/SandboxErrors.h"

namespace {

const std::vector<std::string> kAuthorizeNames{"client_id", "response_type", "redirect_uri",
                                               "state"};
const std::vector<std::string> kTokenNames{"grant_type", "code", "client_id", "client_secret",
                                           "redirect_uri"};

std::string field(const FormFields& fields, const char* name) {
    return fields.text(name).toStdString();
}

OAuthPages::AuthorizeRequest authorizeRequest(const FormFields& fields) {
    OAuthPages::AuthorizeRequest request{field(fields, "client_id"), field(fields, "redirect_uri"),
                                         std::nullopt};
    if (const auto state = fields.value("state")) request.state = state->toStdString();
    return request;
}

// The redirect address with the code and, when the client gave one, its state.
std::string redirectWithCode(const OAuthPages::AuthorizeRequest& request, const std::string& code) {
    const char joiner = request.redirectUri.find('?') == std::string::npos ? '?' : '&';
    std::string location = request.redirectUri + joiner + "code=" + code;
    if (request.state)
        location +=
            "&state=" + QByteArray::fromStdString(*request.state).toPercentEncoding().toStdString();
    return location;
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
    Replies::html(res, 200, OAuthPages::login(authorizeRequest(fields), {}, {}));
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
    const OAuthPages::AuthorizeRequest request = authorizeRequest(fields);
    const std::string account = field(fields, "account");
    if (const qint64 wait = context.logins.secondsToWait(account); wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        return Replies::html(
            res, 429,
            OAuthPages::login(request, account,
                              "尝试次数过多，请" + std::to_string(wait) + "秒后再试。"));
    }
    if (!context.auth.checkLogin(account, field(fields, "password"))) {
        context.logins.failed(account);
        return Replies::html(res, 200,
                             OAuthPages::login(request, account, "账号或密码错误，请重新输入。"));
    }
    context.logins.succeeded(account);
    const std::string code = context.auth.issueCode(request.clientId, request.redirectUri);
    res.set_header("Cache-Control", "no-store");
    res.set_redirect(redirectWithCode(request, code), 302);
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

void installOAuthRoutes(RouteTable& server, SandboxContext& context) {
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
