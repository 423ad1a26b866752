// vbsUpload and SaveRemoteFile2Bin against a real loopback server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <random>

#include "UploadTestUtil.h"
#include "http/TransportError.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// The boundary that exampleClock leads to, kept as std::string because the recorded requests are
// compared in that type.
const std::string B = "---------------------------140beb9";

class Post : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pic = m_dir.filePath("a.png");
        writeFile(m_pic, awkwardBytes());
        // The usual answer for /upload; a test that needs another one sets it again for the same
        // path. Its text is not ASCII, so a wrong decoding of the UTF-8 bytes would be noticed.
        m_server.setReply(
            "/upload", answers::canned(200, "text/plain; charset=utf-8", "{\"text\":\"已发布\"}"));
    }
    QString url(const std::string& target) const {
        return QString::fromStdString(m_server.url(target));
    }

    QTemporaryDir m_dir;
    QString m_pic;
    LoopbackServer m_server;
};

// Copies by length, so the NUL among the picture's bytes does not cut the text short.
std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

TEST_F(Post, UploadsTheBodyAndKeepsTheAnswer) {
    clsFileUpload up(RequestContext{}, exampleClock());
    // Not consulted when the body is built.
    up.c_strFileName = QStringLiteral("ignored.bin");
    up.c_strFieldName = QStringLiteral("ignored");
    up.c_strContentType = QStringLiteral("text/ignored");
    const ParamDict dict = dictOf({{"status", "txt|raw|hi"}, {"pic", "pic|png|" + m_pic}});
    up.c_strDestURL = url("/upload?access_token=t0k");
    up.c_param = &dict;
    up.vbsUpload();

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/upload?access_token=t0k");
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=" + B);
    const std::string expected =
        "--" + B + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nhi\r\n" + "\r\n--" +
        B + "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"" + str(m_pic.toUtf8()) +
        "\"\r\nContent-Type: image/x-png\r\n\r\n" + str(awkwardBytes()) + "\r\n--" + B + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(up.c_strResponseText, QStringLiteral("{\"text\":\"已发布\"}"));
    EXPECT_TRUE(up.c_boolPrepared);
    EXPECT_EQ(up.c_strErrMsg, QString());
}

TEST_F(Post, ReplacedBoundaryInBodyAndHeader) {
    clsFileUpload up(RequestContext{}, exampleClock());
    up.c_strBoundary = QStringLiteral("MyBoundary42");
    const ParamDict dict = dictOf({{"s", "hi"}});
    up.c_strDestURL = url("/upload");
    up.c_param = &dict;
    up.vbsUpload();
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Content-Type"), "multipart/form-data; boundary=MyBoundary42");
    EXPECT_EQ(requests[0].body,
              "--MyBoundary42\r\nContent-Disposition: form-data; name=\"s\"\r\n\r\nhi\r\n"
              "\r\n--MyBoundary42--\r\n");
}

TEST_F(Post, AnErrorStatusIsStoredLikeAnyAnswer) {
    m_server.setReply("/upload", answers::canned(500, "text/plain", "boom"));
    clsFileUpload up(RequestContext{}, exampleClock());
    const ParamDict dict = dictOf({{"s", "hi"}});
    up.c_strDestURL = url("/upload");
    up.c_param = &dict;
    up.vbsUpload();
    EXPECT_EQ(up.c_strResponseText, QStringLiteral("boom"));
}

TEST_F(Post, BuildErrorsSendNothing) {
    struct Case {
        const char* what;
        QString spec;
        QString named;
    };
    const Case cases[] = {
        {"two pieces", QStringLiteral("pic|a.png"), QStringLiteral("pic|a.png")},
        {"missing picture", "pic|png|" + m_dir.filePath("missing.png"),
         m_dir.filePath("missing.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsFileUpload up(RequestContext{}, exampleClock());
        up.c_strResponseText = QStringLiteral("earlier answer");
        // The bad entry comes after a good one: the good one must not go out alone.
        const ParamDict dict = dictOf({{"s", "hi"}, {"pic", c.spec}});
        up.c_strDestURL = url("/upload");
        up.c_param = &dict;
        try {
            up.vbsUpload();
            ADD_FAILURE() << "no error";
        } catch (const UploadError& e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
            EXPECT_EQ(dynamic_cast<const UploadAbortedError*>(&e), nullptr) << "nothing was sent";
        }
        EXPECT_EQ(up.c_strResponseText, QStringLiteral("earlier answer"));
    }
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(Post, NoDictionaryIsAnError) {
    clsFileUpload up(RequestContext{}, exampleClock());
    up.c_strDestURL = url("/upload");
    EXPECT_THROW(up.vbsUpload(), UploadError);
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(Post, UnreachableHostKeepsTheLastAnswerAndTellsWhy) {
    clsFileUpload up(RequestContext{}, exampleClock());
    up.c_strResponseText = QStringLiteral("earlier answer");
    up.c_strErrMsg = QStringLiteral("old");
    const ParamDict dict = dictOf({{"s", "hi"}});
    up.c_strDestURL =
        QStringLiteral("http://127.0.0.1:%1/upload").arg(LoopbackServer::closedPort());
    up.c_param = &dict;
    try {
        up.vbsUpload();
        ADD_FAILURE() << "no error";
    } catch (const TransportError& e) {
        EXPECT_FALSE(e.reason().isEmpty());
        EXPECT_EQ(up.c_strErrMsg, QStringLiteral("old\r\n") + e.reason());
    }
    EXPECT_EQ(up.c_strResponseText, QStringLiteral("earlier answer"));
}

// Several megabytes of random bytes arrive exactly, read straight into the body.
TEST_F(Post, LargeFileArrivesIntact) {
    QByteArray big(24 * 1024 * 1024 + 7, Qt::Uninitialized);
    std::mt19937 rng(42);
    for (char& b : big) b = static_cast<char>(rng());
    const QString path = m_dir.filePath("big.bin");
    writeFile(path, big);
    clsFileUpload up(RequestContext{}, exampleClock());
    const ParamDict dict = dictOf({{"f", "file|bin|" + path}});
    up.c_strDestURL = url("/upload");
    up.c_param = &dict;
    up.vbsUpload();
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string head = "--" + B +
                             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" +
                             str(path.toUtf8()) + "\"\r\nContent-Type: image/unknow\r\n\r\n";
    const std::string tail = "\r\n--" + B + "--\r\n";
    ASSERT_EQ(requests[0].body.size(), head.size() + big.size() + tail.size());
    EXPECT_EQ(requests[0].body.compare(0, head.size(), head), 0);
    EXPECT_TRUE(requests[0].body.compare(head.size(), big.size(), big.constData(), big.size()) ==
                0);
    EXPECT_EQ(requests[0].body.compare(head.size() + big.size(), tail.size(), tail), 0);
}

TEST_F(Post, SaveRemoteFile2Bin) {
    m_server.setReply(
        "/bytes", answers::canned(200, "application/octet-stream", std::string("\0\1\2\r\n", 5)));
    m_server.setReply("/missing", answers::canned(404, "text/html", "<p>not here</p>"));
    struct Case {
        const char* what;
        QString url;
        bool ok;
        QByteArray content;
    };
    const Case cases[] = {
        {"200", url("/bytes"), true, QByteArray("\0\1\2\r\n", 5)},
        {"404 page counts", url("/missing"), true, "<p>not here</p>"},
        {"unreachable",
         QStringLiteral("http://127.0.0.1:%1/x").arg(LoopbackServer::closedPort()),
         false,
         {}},
        {"no such scheme", QStringLiteral("nosuchscheme://127.0.0.1/x"), false, {}},
    };
    clsFileUpload up(RequestContext{}, exampleClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray content("stale");
        bool ok = false;
        EXPECT_NO_THROW(ok = up.SaveRemoteFile2Bin(c.url, content));
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(content, c.content);
        }
    }
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/bytes");
}

// The download tells its caller only false; why it failed goes to the
// uploader's log category, the address masked.
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    g_logged << QString::fromUtf8(context.category) + u' ' + text;
}

TEST_F(Post, AFailedDownloadIsLoggedNotDropped) {
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    clsFileUpload up(RequestContext{}, exampleClock());
    QByteArray content;
    const bool ok =
        up.SaveRemoteFile2Bin(QStringLiteral("http://127.0.0.1:%1/x?access_token=SECRET42")
                                  .arg(LoopbackServer::closedPort()),
                              content);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(ok);
    ASSERT_EQ(g_logged.size(), 1) << g_logged.join('\n').toStdString();
    EXPECT_TRUE(g_logged[0].startsWith("quillo.upload ")) << g_logged[0].toStdString();
    EXPECT_TRUE(g_logged[0].contains("127.0.0.1")) << g_logged[0].toStdString();
    EXPECT_FALSE(g_logged[0].contains("SECRET42")) << g_logged[0].toStdString();
}
