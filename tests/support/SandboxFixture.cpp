#include "tests/support/SandboxFixture.h"

#include <QJsonDocument>

#include "tests/support/RawExchange.h"
#include "tests/support/SandboxLoginFlow.h"

void SandboxFixture::SetUp() {
    m_config = SandboxConfig{"3216549870", "0f1e2d3c4b5a69788796a5b4c3d2e1f0", "",
                             "tester@quillo.local", "pw-7f3a9c"};
    // The redirect address names the sandbox's own page; the port is known
    // only after binding, and any registered address will do for the flow.
    m_config.redirectUri = "http://127.0.0.1:8460/oauth2/default.html";
    SandboxOptions options;
    options.loginClock = [this] { return m_now.load() * 1000 + m_extraMs.load(); };
    m_server = std::make_unique<SandboxServer>(
        m_config, [this] { return m_now.load(); }, options);
    m_server->start(0);
}

void SandboxFixture::TearDown() { m_server->stop(); }

// Each call makes a new client, so the helpers share no connection or client settings with one
// another.
httplib::Client SandboxFixture::client() const {
    httplib::Client cli("127.0.0.1", m_server->port());
    cli.set_read_timeout(30, 0);
    cli.set_write_timeout(30, 0);
    return cli;
}

std::string SandboxFixture::authorizeQuery() const {
    return "/oauth2/authorize?client_id=" + m_config.appKey +
           "&response_type=code&redirect_uri=" + m_config.redirectUri;
}

httplib::Result SandboxFixture::login(const std::string& account, const std::string& password,
                                      const std::string& cookie) const {
    httplib::Params form{{"client_id", m_config.appKey},
                         {"response_type", "code"},
                         {"redirect_uri", m_config.redirectUri},
                         {"account", account},
                         {"password", password}};
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return client().Post("/oauth2/authorize", headers, form);
}

std::string SandboxFixture::freshCode() const {
    const SandboxLoginResult result = sandboxLogin(m_server->port(), m_config, false);
    EXPECT_EQ(result.failure, "");
    return result.code;
}

// All parameters travel in the query, unencoded, which is why postEmpty() sends the target with an
// empty body.
std::string SandboxFixture::tokenTarget(const std::string& grantType,
                                        const std::string& code) const {
    return "/oauth2/access_token?grant_type=" + grantType + "&code=" + code +
           "&client_id=" + m_config.appKey + "&client_secret=" + m_config.appSecret +
           "&redirect_uri=" + m_config.redirectUri;
}

httplib::Result SandboxFixture::postEmpty(const std::string& target) const {
    return client().Post(target.c_str(), "", 0, "application/x-www-form-urlencoded");
}

std::string SandboxFixture::obtainToken() const {
    const SandboxLoginResult result = sandboxLogin(m_server->port(), m_config);
    EXPECT_EQ(result.failure, "");
    return result.token;
}

httplib::Result SandboxFixture::postForm(const std::string& method, const std::string& body,
                                         const std::string& token) const {
    const std::string target = "/2/" + method + ".json?access_token=" + token;
    return client().Post(target.c_str(), body, "application/x-www-form-urlencoded");
}

httplib::Result SandboxFixture::postMultipart(const std::string& method, const std::string& body,
                                              const std::string& boundary,
                                              const std::string& token) const {
    const std::string target = "/2/" + method + ".json?access_token=" + token;
    return client().Post(target.c_str(), body, "multipart/form-data; boundary=" + boundary);
}

httplib::Result SandboxFixture::get(const std::string& methodAndQuery,
                                    const std::string& token) const {
    // The token joins an existing query with '&' or starts one with '?': "t/home_timeline" becomes
    // "/2/t/home_timeline?access_token=...". Unlike the post helpers, this adds no ".json".
    const char joiner = methodAndQuery.find('?') == std::string::npos ? '?' : '&';
    const std::string target = "/2/" + methodAndQuery + joiner + "access_token=" + token;
    return client().Get(target.c_str());
}

std::string SandboxFixture::rawExchange(const std::string& bytes, bool halfClose) const {
    // The leading :: selects the free function; without it the name would find this member. A
    // failed connection is recorded as a test failure and yields an empty string.
    const auto reply = ::rawExchange(m_server->port(), bytes, halfClose);
    if (!reply) ADD_FAILURE() << "cannot connect";
    return reply.value_or(std::string());
}

qint64 SandboxFixture::statusCount(const std::string& token) const {
    const auto res = get("t/home_timeline", token);
    EXPECT_TRUE(res);
    if (!res) return -1;
    // -1 stands for a missing or non-integer total as well as for no response, so it cannot be
    // mistaken for an empty timeline.
    return jsonOf(res).value("total_number").toInteger(-1);
}

// Percent-encodes non-ASCII text as UTF-8 and passes ASCII through untouched, so '&', '%' and
// spaces stay as they are. U+00E9 becomes "%C3%A9" and U+4E2D becomes "%E4%B8%AD".
std::string programEncode(const QString& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    const auto byte = [&](unsigned value) {
        out += '%';
        out += hex[(value >> 4) & 0xF];
        out += hex[value & 0xF];
    };
    // Works on single UTF-16 units, so a character stored as a surrogate pair comes out as two
    // three-byte groups.
    for (const QChar c : text) {
        const unsigned u = c.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            byte(0xC0 | (u >> 6));
            byte(0x80 | (u & 0x3F));
        } else {
            byte(0xE0 | (u >> 12));
            byte(0x80 | ((u >> 6) & 0x3F));
            byte(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string uploaderBody(const std::string& boundary, const std::vector<UploaderEntry>& entries) {
    // The first delimiter's dashes are written here, so the first entry adds only the boundary,
    // while later ones bring their own "\r\n--".
    std::string body = "--";
    for (size_t i = 0; i < entries.size(); ++i) {
        const UploaderEntry& entry = entries[i];
        const std::string line = (i == 0 ? std::string() : std::string("\r\n--")) + boundary;
        if (entry.filename.empty()) {
            body +=
                line + "\r\nContent-Disposition: form-data; name=\"" + entry.name + "\"\r\n\r\n";
            // An empty text value is sent as one zero byte. The line end added after a text value
            // comes on top of the one that opens the next delimiter, so text parts end in two
            // CRLFs and file parts in one.
            body += entry.value.empty() ? std::string(1, '\0') : entry.value;
            body += "\r\n";
        } else {
            body += line + "\r\nContent-Disposition: form-data; name=\"" + entry.name +
                    "\"; filename=\"" + entry.filename +
                    "\"\r\nContent-Type: " + entry.contentType + "\r\n\r\n";
            body += entry.value;
        }
    }
    return body + "\r\n--" + boundary + "--\r\n";
}

// The boundary itself starts with 27 dashes, so a delimiter line in the body starts with 29.
std::string uploaderBoundary() { return std::string(27, '-') + "140beb9"; }

QJsonObject jsonOf(const httplib::Result& result) {
    // No response, invalid JSON and a top-level array all give an empty object, so callers'
    // value() lookups fall back to their defaults.
    if (!result) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
}
