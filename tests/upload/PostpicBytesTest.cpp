// clsQuillo::Postpic end to end: the platform client, a fresh uploader, a real server.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "UploadTestUtil.h"
#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// A snapshot of the client's string fields, taken before a call and compared after it to show that
// Postpic changed none of them. A field added here needs the array size and the count in
// operator== raised together.
struct ClientFields {
    QString all[11];
    explicit ClientFields(const clsQuillo& q)
        : all{q.c_baseUrl,    q.c_authorizeUrl, q.c_tokenUrl, q.c_App_Key,
              q.c_App_Secret, q.c_redirect_uri, q.c_code,     q.c_access_Token,
              q.c_expires_in, q.c_remind_in,    q.c_uid} {}
    bool operator==(const ClientFields& o) const { return std::equal(all, all + 11, o.all); }
};

// Only the base URL varies between tests. The authorize and token addresses point at port 1, away
// from the test server, so a stray call to them would not be recorded as an upload.
clsQuillo clientFor(const QString& baseUrl) {
    clsQuillo q;
    q.c_baseUrl = baseUrl;
    q.c_authorizeUrl = QStringLiteral("http://127.0.0.1:1/authorize");
    q.c_tokenUrl = QStringLiteral("http://127.0.0.1:1/token");
    q.c_App_Key = QStringLiteral("key");
    q.c_App_Secret = QStringLiteral("secret");
    q.c_access_Token = QStringLiteral("tok_abc");
    return q;
}

class Postpic : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // missing directory.
        ASSERT_TRUE(m_dir.isValid());
        m_pic = m_dir.filePath("photo.png");
        // The awkward bytes stand at both ends of a long filler, so damage at the start, at the
        // end or through a shift in between shows up in the comparison.
        writeFile(m_pic, awkwardBytes() + QByteArray(100000, '\x7f') + awkwardBytes());
    }
    QTemporaryDir m_dir;
    QString m_pic;
};

}  // namespace

TEST_F(Postpic, ThePictureArrivesWithItsStatus) {
    LoopbackServer server;
    server.setReply("/2/t/add_pic", answers::canned(200, "application/json; charset=utf-8",
                                                    "{\"id\":1,\"text\":\"已发布\"}"));
    clsQuillo q = clientFor(server.url(QStringLiteral("/2/{0}")));
    const ClientFields before(q);
    // As the publish tab builds it: picture first, then the status.
    const ParamDict dict = dictOf({{"pic", "pic|png|" + m_pic}, {"status", "txt|raw|发一条 hi"}});
    // Kept to check after the call that Postpic left the caller's dictionary as it was.
    const ParamDict copy = dict;

    const QString answer = q.Postpic(QStringLiteral("t/add_pic"), dict, true);

    EXPECT_EQ(answer, QStringLiteral("{\"id\":1,\"text\":\"已发布\"}"));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/2/t/add_pic?access_token=tok_abc");
    // What a multipart parser of its own (cpp-httplib's) takes out of the body.
    const auto files = httplibParts(seen[0]);
    ASSERT_EQ(files.count("pic"), 1u);
    const auto& pic = files.find("pic")->second;
    QFile file(m_pic);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing more than 100000 bytes of
    // binary.
    EXPECT_TRUE(pic.content == file.readAll().toStdString());
    EXPECT_EQ(pic.filename, m_pic.toStdString());
    EXPECT_EQ(pic.content_type, "image/x-png");
    ASSERT_EQ(files.count("status"), 1u);
    // The text value's own CR LF stays in front of the delimiter's.
    EXPECT_EQ(files.find("status")->second.content, "发一条 hi\r\n");
    EXPECT_TRUE(dict == copy);
    EXPECT_TRUE(ClientFields(q) == before);
}

// Each case gives a base URL, an address and the request target that must reach the server. The
// token is part of what replaces {0}, so with "a" the pattern "/{0}/x/{0}" carries the query
// twice. Without the base URL neither the path nor a token is added.
TEST_F(Postpic, AddressRule) {
    LoopbackServer server;
    struct Case {
        const char* what;
        QString baseUrl;
        QString sUrl;
        bool useBaseUrl;
        std::string target;
    };
    const QString root = QString::fromStdString(server.url(""));
    const Case cases[] = {
        {"publish: no .json added", root + "/2/{0}", "t/add_pic", true,
         "/2/t/add_pic?access_token=tok_abc"},
        {"test call adds .json itself", root + "/2/{0}", "t/upload_pic.json", true,
         "/2/t/upload_pic.json?access_token=tok_abc"},
        {"every {0} filled", root + "/{0}/x/{0}", "a", true,
         "/a?access_token=tok_abc/x/a?access_token=tok_abc"},
        {"without the base URL the address is used as given", root + "/2/{0}", root + "/plain?x=1",
         false, "/plain?x=1"},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsQuillo q = clientFor(c.baseUrl);
        const ParamDict dict = dictOf({{"status", "hi"}});
        q.Postpic(c.sUrl, dict, c.useBaseUrl);
        const auto requests = server.requests();
        // The server keeps its requests across the cases, so exactly one more must have arrived.
        // Only then does back() belong to this case.
        ASSERT_EQ(requests.size(), ++count);
        EXPECT_EQ(requests.back().method, "POST");
        EXPECT_EQ(requests.back().target, c.target);
        // rfind with position 0 can match only at the start, which makes this a prefix test; the
        // boundary itself varies.
        EXPECT_EQ(requests.back().header("Content-Type").rfind("multipart/form-data; boundary=", 0),
                  0u);
    }
}

// Each call has an uploader of its own: a second call in the same second is complete too.
TEST_F(Postpic, TwoCallsTwoUploads) {
    LoopbackServer server;
    clsQuillo q = clientFor(QString::fromStdString(server.url("/2/{0}")));
    const ParamDict dict = dictOf({{"pic", "pic|png|" + m_pic}, {"status", "hi"}});
    q.Postpic(QStringLiteral("t/add_pic"), dict, true);
    q.Postpic(QStringLiteral("t/add_pic"), dict, true);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        const std::string type = r.header("Content-Type");
        // The first '=' in the header is the one after "boundary", so the rest is the boundary as
        // sent.
        const std::string boundary = type.substr(type.find('=') + 1);
        // The opening delimiter has no CR LF before it, unlike those between and after the parts.
        // The search for the inner form below therefore does not count it.
        EXPECT_EQ(r.body.rfind("--" + boundary + "\r\n", 0), 0u);
        EXPECT_TRUE(r.body.ends_with("\r\n--" + boundary + "--\r\n"));
        EXPECT_EQ(r.body.find("\r\n--" + boundary + "\r\n"),
                  r.body.rfind("\r\n--" + boundary + "\r\n"))
            << "one file part, one text part";
    }
}

// Two failures on either side of the connection: a picture that does not exist must raise
// UploadError naming the path, and a port where nothing listens must raise TransportError.
TEST_F(Postpic, FailuresReachTheCaller) {
    LoopbackServer server;
    clsQuillo q = clientFor(QString::fromStdString(server.url("/2/{0}")));
    const QString missing = m_dir.filePath("gone.png");
    const ParamDict bad = dictOf({{"pic", "pic|png|" + missing}, {"status", "hi"}});
    try {
        q.Postpic(QStringLiteral("t/add_pic"), bad, true);
        ADD_FAILURE() << "no error";
    } catch (const UploadError& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    // The missing file has to be noticed before anything goes out, so the server must have seen no
    // request at all.
    EXPECT_TRUE(server.requests().empty());

    clsQuillo dead =
        clientFor(QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(LoopbackServer::closedPort()));
    const ParamDict good = dictOf({{"status", "hi"}});
    EXPECT_THROW(dead.Postpic(QStringLiteral("t/add_pic"), good, true), TransportError);
}
