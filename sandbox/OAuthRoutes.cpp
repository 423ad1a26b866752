/*
 * Serves the OAuth2 authorization-code flow. A GET of the authorize address checks the client and
 * shows the login form; the form's POST checks the same fields again, passes the throttle and then
 * the password check, and redirects with a code; the token address answers with a grant as JSON.
 * The handlers share one SandboxContext, which holds the registry, the throttle and the device
 * cookies. Refusals meant for a browser are HTML pages, while those of the token address go
 * through Replies::error.
 */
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
    // The state stays optional because a client that sent none must get none back; field() returns
    // plain text, which cannot tell absent from empty.
    if (const auto state = fields.value("state")) request.state = state->toStdString();
    return request;
}

// The redirect address with the code and, when the client gave one, its state.
std::string redirectWithCode(const OAuthPages::AuthorizeRequest& request, const std::string& code) {
    // An address that already has a query, such as /cb?x=1, becomes /cb?x=1&code=..., and /cb
    // becomes /cb?code=.... The state is percent-encoded below because the client chose it and it
    // may hold "&" or "#".
    const char joiner = request.redirectUri.find('?') == std::string::npos ? '?' : '&';
    std::string location = request.redirectUri + joiner + "code=" + code;
    if (request.state)
        location +=
            "&state=" + QByteArray::fromStdString(*request.state).toPercentEncoding().toStdString();
    return location;
}

// Why the authorization request is refused, or empty when it is acceptable.
std::string refusal(const AuthRegistry& auth, const FormFields& fields) {
    // Both callers show the reason as a page instead of redirecting, so a browser is not sent to
    // an address that failed these checks.
    if (!auth.isRegisteredClient(field(fields, "client_id"))) return "应用不存在：client_id错误。";
    if (field(fields, "response_type") != "code") return "不支持的response_type，只支持code。";
    if (!auth.isRegisteredRedirect(field(fields, "redirect_uri")))
        return "redirect_uri与应用登记的回调地址不一致。";
    return {};
}

void showAuthorizePage(SandboxContext& context, const SandboxRequest& req, SandboxResponse& res) {
    FormFields fields;
    try {
        fields = FormParser::parseApiForm(RequestInput::rawQuery(req), kAuthorizeNames);
    } catch (const FormError& e) {
        return Replies::html(res, 400, OAuthPages::error(e.what()));
    }
    const std::string why = refusal(context.auth, fields);
    if (!why.empty()) return Replies::html(res, 400, OAuthPages::error(why));
    Replies::html(res, 200,
                  OAuthPages::login(authorizeRequest(fields), {}, {},
                                    {context.config.account, context.config.password}));
}

// Rounds up, so that 1 ms gives 1 and 1001 ms gives 2: a browser that waits as long as it is told
// does not come back too early.
std::string waitSeconds(qint64 ms) { return std::to_string((ms + 999) / 1000); }

// Who a login attempt is counted against: a browser this account has let in
// before counts on its own cookie, any other attempt on the account's name.
struct LoginKey {
    LoginThrottle::Kind kind;
    std::string key;
};

LoginKey loginKey(const SandboxContext& context, const SandboxRequest& req,
                  const std::string& account) {
    // The order matters: a name that is not the account is sorted out before a cookie is looked
    // at. A cookie then counts only if it verifies for this account; a missing or refused one
    // falls through to the count on the account's name.
    if (account != context.config.account) return {LoginThrottle::Kind::Unknown, account};
    if (const auto cookie = DeviceCookies::fromHeader(req.header("Cookie")))
        if (const auto nonce = context.devices.verify(*cookie, account))
            return {LoginThrottle::Kind::Browser, *nonce};
    return {LoginThrottle::Kind::Account, account};
}

void refuseLargeLogin(SandboxResponse& res) {
    // Tells the client not to send further requests on this connection after an oversized body.
    res.setHeader("Connection", "close");
    Replies::html(res, 413, OAuthPages::error("登录请求过大。"));
}

void submitLogin(SandboxContext& context, const SandboxRequest& req, SandboxResponse& res) {
    // Whatever its type, a login is a few short fields; a chunked one is
    // only known to be too large once read.
    if (req.body.size() > kMaxLoginBodyBytes) return refuseLargeLogin(res);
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
    const OAuthPages::TestAccount shown{context.config.account, context.config.password};
    const std::string account = field(fields, "account");
    const LoginKey key = loginKey(context, req, account);
    // Asked before the password is checked. An attempt made too early returns here without
    // reaching checkLogin() or failed(), so it neither learns whether the password was right nor
    // lengthens the wait.
    if (const qint64 wait = context.logins.msToWait(key.kind, key.key); wait > 0) {
        res.setHeader("Retry-After", waitSeconds(wait));
        return Replies::html(
            res, 429,
            OAuthPages::login(request, account,
                              "尝试次数过多，请" + waitSeconds(wait) + "秒后再试。", shown));
    }
    if (!context.auth.checkLogin(account, field(fields, "password"))) {
        // Recorded under the same key that was asked about above, so the next msToWait() sees it.
        // The third failure in a row is the first to bring a wait, of 1 second.
        context.logins.failed(key.kind, key.key);
        return Replies::html(
            res, 200, OAuthPages::login(request, account, "账号或密码错误，请重新输入。", shown));
    }
    // Clears this key only: a success counted on a browser's cookie leaves the failures counted on
    // the account's name in place.
    context.logins.succeeded(key.kind, key.key);
    const std::string code = context.auth.issueCode(request.clientId, request.redirectUri);
    // The redirect carries a fresh code in its address, so caches must not keep it.
    res.setHeader("Cache-Control", "no-store");
    // This cookie is what lets loginKey() count the browser's later attempts apart from those on
    // the account's name.
    res.setHeader("Set-Cookie", context.devices.setCookie(account));
    res.setRedirect(redirectWithCode(request, code), 302);
}

TokenRequest tokenRequest(const FormFields& fields) {
    TokenRequest request;
    // Pairs each parameter with the member it fills, so the loop can stop at the first empty one
    // and name it in the error. A parameter sent with an empty value is refused here too.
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

void issueToken(SandboxContext& context, const SandboxRequest& req, SandboxResponse& res) {
    try {
        FormFields fields = FormParser::parseApiForm(RequestInput::rawQuery(req), kTokenNames);
        // Parameters may come in the query, in the body or in both; the two are parsed with the
        // same list of names.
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
        res.setHeader("Pragma", "no-cache");
        Replies::json(res, 200, ApiJson::token(grant));
    } catch (const FormError& e) {
        Replies::error(res, ApiErrors::invalidRequest(e.what()), req.path);
    } catch (const ApiError& e) {
        Replies::error(res, e, req.path);
    }
}

}  // namespace

size_t loginBodyLimit(const SandboxRequest& head) {
    // Method and path must both match, so a GET of the same address gives 0.
    return head.method == "POST" && head.path == "/oauth2/authorize" ? kMaxLoginBodyBytes : 0;
}

// The handlers capture the context by reference, so it must outlive the route table's use of them.
void installOAuthRoutes(RouteTable& server, SandboxContext& context) {
    server.Get("/oauth2/authorize", [&context](const SandboxRequest& req, SandboxResponse& res) {
        showAuthorizePage(context, req, res);
    });
    server.Post("/oauth2/authorize", [&context](const SandboxRequest& req, SandboxResponse& res) {
        submitLogin(context, req, res);
    });
    server.Post("/oauth2/access_token",
                [&context](const SandboxRequest& req, SandboxResponse& res) {
                    issueToken(context, req, res);
                });
    server.Get("/oauth2/access_token", [](const SandboxRequest& req, SandboxResponse& res) {
        Replies::error(res, ApiErrors::methodNotAllowed("POST"), req.path);
    });
    server.Get("/oauth2/default.html", [](const SandboxRequest&, SandboxResponse& res) {
        Replies::html(res, 200, OAuthPages::done());
    });
}
