#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/SandboxServer.h"

// A sandbox on a free loopback port, with a clock the test moves by hand.
class SandboxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    httplib::Client client() const;
    std::string root() const { return m_server->rootUrl(); }
    std::string redirectUri() const { return m_config.redirectUri; }

    // The authorization page's query as the program builds it.
    std::string authorizeQuery() const;
    // Logs in through the form as a browser would; the raw answer. cookie, when
    // given, goes in the Cookie header, as a browser that was let in before sends it.
    httplib::Result login(const std::string& account, const std::string& password,
                          const std::string& cookie = {}) const;
    // A fresh authorization code, taken from the Location of a good login.
    std::string freshCode() const;
    // The token endpoint's address with every parameter in the query.
    std::string tokenTarget(const std::string& grantType, const std::string& code) const;
    // POST with no body, as the program sends token requests.
    httplib::Result postEmpty(const std::string& target) const;
    // A live access token.
    std::string obtainToken() const;

    // POST of a form body to /2/<method>.json with the token in the query.
    httplib::Result postForm(const std::string& method, const std::string& body,
                             const std::string& token) const;
    httplib::Result postMultipart(const std::string& method, const std::string& body,
                                  const std::string& boundary, const std::string& token) const;
    httplib::Result get(const std::string& methodAndQuery, const std::string& token) const;

    // Sends bytes on a raw connection and returns what came back before the
    // server closed it or stopped answering (empty when nothing came).
    std::string rawExchange(const std::string& bytes, bool halfClose = true) const;

    // Number of statuses the timeline reports.
    qint64 statusCount(const std::string& token) const;

    SandboxConfig m_config;
    // The sandbox's clock: seconds, and milliseconds on top for login waits.
    std::atomic<qint64> m_now{1700000000};
    std::atomic<qint64> m_extraMs{0};
    std::unique_ptr<SandboxServer> m_server;
};

// The percent-encoding the program applies to a status before t/add: ASCII
// unchanged, every other UTF-16 code unit as its own two or three "%XX" bytes.
std::string programEncode(const QString& text);

// A multipart body laid out byte for byte as the program's uploader lays it
// out: "--" once, each part's delimiter (none before the first), text values
// followed by CRLF (an empty one as the byte 0x00), file bytes by nothing,
// and the closing CRLF "--" boundary "--" CRLF.
struct UploaderEntry {
    std::string name;
    std::string value;        // text, or the file's bytes
    std::string filename;     // empty for a text part
    std::string contentType;  // of a file part
};
std::string uploaderBody(const std::string& boundary, const std::vector<UploaderEntry>& entries);

// The uploader's boundary: 27 hyphens and a lower-case hex stamp.
std::string uploaderBoundary();

QJsonObject jsonOf(const httplib::Result& result);
