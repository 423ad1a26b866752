/*
 * Sends dictionaries through Postpic to a local server and inspects the multipart request that
 * arrives. The fixture supplies a small picture file, a base URL and a token, so a test only has
 * to build its dictionary. Failures are covered as well: an unreadable picture and an unreachable
 * server must both reach the caller as exceptions.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "tests/support/LoopbackServer.h"
#include "upload/clsFileUpload.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class PostpicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        picture = dir.filePath("p.png");
        // The length 8 is needed because the bytes contain a NUL, where a plain C string would
        // stop and lose the x. The temporary stream closes at the end of the statement, so the
        // file is complete before any upload reads it.
        std::ofstream(picture.toStdString(), std::ios::binary) << std::string("\x89PNG\r\n\0x", 8);
        client.c_baseUrl = q(server.url("/2/{0}"));
        client.c_access_Token = "TOK";
    }
    QTemporaryDir dir;
    QString picture;
    LoopbackServer server;
    clsQuillo client;
};

TEST_F(PostpicTest, PostsTheDictionaryAsMultipartToTheRequestUrl) {
    server.setReply("/2/t/add_pic",
                    {200, {{"Content-Type", "application/json"}}, R"({"id":1})", false});
    ParamDict param;
    param.add("status", QStringLiteral("你好"));
    param.add("pic", "pic|png|" + picture);
    const ParamDict before = param;

    EXPECT_EQ(client.Postpic("t/add_pic", param, true), R"({"id":1})");

    const auto got = server.lastRequest();
    EXPECT_EQ(got.requestLine, "POST /2/t/add_pic?access_token=TOK HTTP/1.1");
    EXPECT_EQ(got.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    const auto status = got.body.find("name=\"status\"\r\n\r\n\xe4\xbd\xa0\xe5\xa5\xbd\r\n");
    const auto pic = got.body.find("name=\"pic\"; filename=\"" + picture.toStdString() + "\"");
    EXPECT_NE(status, std::string::npos);
    EXPECT_NE(pic, std::string::npos);
    // Parts must follow the order of the dictionary, text first here.
    EXPECT_LT(status, pic);
    EXPECT_NE(got.body.find(std::string("\x89PNG\r\n\0x", 8)), std::string::npos);
    EXPECT_TRUE(param == before);
    EXPECT_EQ(client.c_access_Token, "TOK");
}

TEST_F(PostpicTest, WithoutBaseUrlGoesToSUrl) {
    ParamDict param;
    param.add("a", "b");
    client.Postpic(q(server.url("/up/{0}")), param, false);
    // With false the address is used as given: {0} stays and no token is added.
    EXPECT_EQ(server.lastRequest().requestLine, "POST /up/{0} HTTP/1.1");
}

TEST_F(PostpicTest, ErrorsReachTheCaller) {
    ParamDict missing;
    missing.add("pic", "pic|png|" + dir.filePath("none.png"));
    EXPECT_THROW(client.Postpic("t/add_pic", missing, true), UploadError);
    // The missing file has to be noticed before anything is sent.
    EXPECT_TRUE(server.requests().empty());

    ParamDict text;
    text.add("status", "hi");
    client.c_baseUrl =
        QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(LoopbackServer::closedPort());
    try {
        client.Postpic("t/add_pic", text, true);
        FAIL() << "no TransportError";
    } catch (const TransportError& e) {
        EXPECT_FALSE(e.message().contains("TOK"));
        EXPECT_TRUE(e.message().contains("Couldn't connect"));
    }
}

}  // namespace
