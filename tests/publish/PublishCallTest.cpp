/*
 * Publishes statuses through the client to a local HTTP server and examines the requests that
 * arrive. Without a picture the status travels as an encoded form; with one, file and status
 * travel as multipart parts to another address. In both cases the access token stays in the
 * address and the server's answer is returned to the caller. A picture that cannot be read must
 * stop the call before anything is sent.
 */
#include "publish/PublishCall.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/clsQuillo.h"
#include "publish/PictureFileError.h"
#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

const std::string kAnswer = "{\"id\":1,\"text\":\"已发布\"}";

// Each test gets its own server, client and temporary folder, so the recorded requests start out
// empty and can be counted from zero.
class PublishCallTest : public testing::Test {
protected:
    PublishCallTest() {
        m_server.setDefaultReply(answers::canned(200, "application/json; charset=utf-8", kAnswer));
        m_client.c_baseUrl = QString::fromStdString(m_server.baseUrlTemplate());
        m_client.c_access_Token = QStringLiteral("tok123");
    }

    LoopbackServer m_server;
    clsQuillo m_client;
    QTemporaryDir m_dir;
};

// The body as sent, and as a browser-style form reader (cpp-httplib's: "+" is a space)
// reads it back: the status whole in both.
TEST_F(PublishCallTest, WithoutPictureFormPostsTheEncodedStatus) {
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("café a&b"), "status=caf%C3%A9%20a%26b"},
        {"50%25off", "status=50%2525off"},
        {"1+1=2", "status=1%2B1%3D2"},
        {"a&b=c", "status=a%26b%3Dc"},
        {"http://q.lo/a%20b", "status=http%3A%2F%2Fq.lo%2Fa%2520b"},
    };
    // The server's list of requests grows over the whole loop, so the expected size rises by one
    // with each case and the latest request is the last one.
    size_t sent = 0;
    for (const auto& [status, body] : cases) {
        SCOPED_TRACE(status.toStdString());
        // The picture path does not exist, and the call must still succeed: with the picture
        // switched off, the path plays no part.
        const QString answer = Publish::publish(m_client, false, "jpg", "/nowhere.jpg", status);
        EXPECT_EQ(answer, QString::fromStdString(kAnswer));
        const auto hits = m_server.requests();
        ASSERT_EQ(hits.size(), ++sent);
        const auto& hit = hits.back();
        EXPECT_EQ(hit.method, "POST");
        EXPECT_EQ(hit.target, "/2/t/add?access_token=tok123");
        EXPECT_EQ(hit.header("Content-Type"), "application/x-www-form-urlencoded");
        // A percent sign that was typed is encoded again, so 50%25off goes out as 50%2525off and
        // decodes to the text as typed, not to 50%off.
        EXPECT_EQ(hit.body, body);
        httplib::Params read;
        httplib::detail::parse_query_text(hit.body, read);
        // A single parameter means that no "&" or "=" of the status was taken for form syntax.
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read.begin()->first, "status");
        EXPECT_EQ(read.begin()->second, status.toStdString());
    }
}

TEST_F(PublishCallTest, WithPictureTheStatusGoesOutWhole) {
    const QString picture = m_dir.filePath(QStringLiteral("a|b.png"));
    {
        // The inner block closes the file, which writes its bytes out before the call reads it.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PNG");
    }
    Publish::publish(m_client, true, "png", picture, QStringLiteral("价格|涨了"));
    const auto hits = m_server.requests();
    ASSERT_EQ(hits.size(), 1u);
    const std::string type = hits[0].header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix. What follows it is the boundary, taken from the header so that the body can be
    // compared in full.
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    const std::string b = type.substr(prefix.size());
    // Compares every byte: the picture comes first, under its full path as filename, then the
    // status without a content type. The "|" in both path and status must come through untouched,
    // and the status is followed by two line ends before the closing delimiter.
    EXPECT_EQ(hits[0].body,
              "--" + b + "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"" +
                  picture.toStdString() + "\"\r\nContent-Type: image/x-png\r\n\r\nPNG\r\n--" + b +
                  "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n"
                  "价格|涨了\r\n\r\n--" +
                  b + "--\r\n");
}

TEST_F(PublishCallTest, WithPictureSendsTheFileAndTheStatus) {
    const QString picture = m_dir.filePath(QStringLiteral("猫.jpg"));
    // The length is given because the data contains zero bytes; without it the array would end
    // after the first four. The line end and dashes inside the data resemble the start of a
    // delimiter and must not cut the part short.
    const QByteArray bytes("\xff\xd8\xff\xe0\0\x10JFIF\0 jpeg bytes\r\n--", 27);
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString answer =
        Publish::publish(m_client, true, "jpg", picture, QStringLiteral("hello 你好"));
    EXPECT_EQ(answer, QString::fromStdString(kAnswer));
    const auto hits = m_server.requests();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, "POST");
    EXPECT_EQ(hits[0].target, "/2/t/add_pic?access_token=tok123");
    EXPECT_EQ(hits[0].header("Content-Type").rfind("multipart/form-data", 0), 0u)
        << hits[0].header("Content-Type");
    const auto parts = httplibParts(hits[0]);
    ASSERT_EQ(parts.count("pic"), 1u);
    ASSERT_EQ(parts.count("status"), 1u);
    EXPECT_EQ(parts.find("pic")->second.content, bytes.toStdString());
    // A text value carries its own CRLF before the next delimiter's; the parser keeps it.
    EXPECT_EQ(parts.find("status")->second.content, "hello 你好\r\n");
    EXPECT_EQ(parts.find("status")->second.filename, "");
}

TEST_F(PublishCallTest, UnreadablePictureIsRefusedBeforeSending) {
    // Three ways to be unreadable: no path, a file that is not there, and a folder in place of a
    // file.
    for (const QString& path : {QString(), m_dir.filePath("missing.jpg"), m_dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(Publish::publish(m_client, true, "jpg", path, "hello"), PictureFileError);
    }
    // An empty list shows that the file is checked before the request goes out, so no half-made
    // upload reaches the server.
    EXPECT_TRUE(m_server.requests().empty());
}

}  // namespace
