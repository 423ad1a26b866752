/*
 * Follows a test call from the method name and typed rows to the HTTP request the server receives,
 * and back to the answer text. clickTest() chains the steps in their required order: the kind is
 * derived from the method, the dictionary is built for that kind, and run() sends it to the
 * suffixed path. A LoopbackServer records the requests, which are compared as raw targets, headers
 * and bodies. The last tests cover a kind that sends nothing and a server that is gone.
 */
#include "explorer/TestCall.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "client/clsQuillo.h"
#include "explorer/SubmitKind.h"
#include "explorer/TestCallDictionary.h"
#include "http/TransportError.h"
#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

using TestCall::SubmitKind;

// The id is 2^53+1, which a double cannot hold, so an answer parsed and written out again on the
// way could come back as ...992. The Chinese character checks the decoding of UTF-8.
const std::string kAnswer = "{\"text\":\"好\",\"id\":9007199254740993}";

// A platform stand-in: every path answers kAnswer as JSON.
void answerAll(LoopbackServer& server) {
    server.setDefaultReply(answers::canned(200, "application/json; charset=utf-8", kAnswer));
}

// The base address contains this server's port, so a client built here reaches that one server
// only. The fixed token reappears in the expected targets.
clsQuillo clientFor(const LoopbackServer& server) {
    clsQuillo client;
    client.c_baseUrl = QString::fromStdString(server.baseUrlTemplate());
    client.c_access_Token = QStringLiteral("tok123");
    return client;
}

// What the window does on a click of the test button, from the catalogue's method on.
QString clickTest(clsQuillo& client, const QString& apiMethod, const QString& apiPath,
                  const TestCall::ParameterRows& rows) {
    const SubmitKind kind = TestCall::submitKindOf(apiMethod);
    const ParamDict dict = TestCall::buildDictionary(kind, rows);
    return TestCall::run(client, kind, TestCall::requestPath(apiPath), dict);
}

// The suffix is added without looking at the path, so even an empty one becomes ".json".
TEST(TestCall, RequestPathGetsJsonSuffix) {
    EXPECT_EQ(TestCall::requestPath("t/add"), QStringLiteral("t/add.json"));
    EXPECT_EQ(TestCall::requestPath(""), QStringLiteral(".json"));
}

struct FormCase {
    const char* method;
    std::string httpMethod, target, body;
};

TEST(TestCall, GetAndPostReachThePlatformAsBuilt) {
    // "t/home" becomes "t/home.json" and lands under "/2/". The rows follow the token in the query
    // for GET but form the body for POST, where only the token stays in the address. The value
    // "a&b" goes out as typed, with no escaping, and the method name matches in either case.
    const FormCase cases[] = {
        {"get", "GET", "/2/t/home.json?access_token=tok123&count=5&since=a&b", ""},
        {"GET", "GET", "/2/t/home.json?access_token=tok123&count=5&since=a&b", ""},
        {"post", "POST", "/2/t/home.json?access_token=tok123", "count=5&since=a&b"},
        {"POST", "POST", "/2/t/home.json?access_token=tok123", "count=5&since=a&b"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.method);
        // A fresh server for each case lets the count of one request below stand for this case
        // alone.
        LoopbackServer server;
        answerAll(server);
        clsQuillo client = clientFor(server);
        const QString answer =
            clickTest(client, c.method, "t/home", {{"count", "5"}, {"since", "a&b"}});
        EXPECT_EQ(answer, QString::fromStdString(kAnswer));
        const auto hits = server.requests();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].method, c.httpMethod);
        EXPECT_EQ(hits[0].target, c.target);
        EXPECT_EQ(hits[0].body, c.body);
        if (c.httpMethod == "POST") {
            EXPECT_EQ(hits[0].header("Content-Type"), "application/x-www-form-urlencoded");
        }
    }
}

TEST(TestCall, PostmulSendsThePicRowAsAFile) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("cat.png");
    // The explicit length is needed because the bytes contain a NUL, where a plain C string would
    // end: 8 signature bytes, NUL, 0xff and 14 of text make 24.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff picture bytes", 24);
    {
        // The enclosing block closes the file, so its bytes are flushed to disk before the upload
        // reads them.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    LoopbackServer server;
    answerAll(server);
    clsQuillo client = clientFor(server);
    const QString answer = clickTest(client, "PostMul", "t/upload_pic",
                                     {{"status", QStringLiteral("你好")}, {"pic", picture}});
    EXPECT_EQ(answer, QString::fromStdString(kAnswer));
    const auto hits = server.requests();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, "POST");
    EXPECT_EQ(hits[0].target, "/2/t/upload_pic.json?access_token=tok123");
    EXPECT_EQ(hits[0].header("Content-Type").rfind("multipart/form-data", 0), 0u)
        << hits[0].header("Content-Type");
    const auto parts = httplibParts(hits[0]);
    // These stop the test when a part is absent, because the lookups below dereference find()
    // unchecked.
    ASSERT_EQ(parts.count("pic"), 1u);
    ASSERT_EQ(parts.count("status"), 1u);
    const auto& pic = parts.find("pic")->second;
    EXPECT_FALSE(pic.filename.empty());
    EXPECT_EQ(pic.content, bytes.toStdString());
    EXPECT_EQ(parts.find("status")->second.filename, "");
    // A text value carries its own CRLF before the next delimiter's; the parser keeps it.
    EXPECT_EQ(parts.find("status")->second.content, "你好\r\n");
}

// What the user types into a multipart call goes out whole as text parts, and a picture
// named like a header placeholder keeps its name: the body byte for byte.
TEST(TestCall, PostmulSendsTypedValuesWholeAndFileNamesLiterally) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("{boundary}.png");
    // The content holds both a NUL and "{ct}", so it shows that file bytes are neither cut short
    // nor treated as a template. The length is 11 with the NUL counted.
    const QByteArray bytes("\x89PNG\r\n\0{ct}", 11);
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    LoopbackServer server;
    answerAll(server);
    clsQuillo client = clientFor(server);
    clickTest(
        client, "postmul", "t/upload_pic",
        {{"status", "x|y|z"}, {"a", "a|b"}, {"f", "file|txt|/etc/hostname"}, {"pic", picture}});
    const auto hits = server.requests();
    ASSERT_EQ(hits.size(), 1u);
    const std::string type = hits[0].header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // The client picks the boundary, so it is taken from the header and the expected body is built
    // around it.
    const std::string b = type.substr(prefix.size());
    const auto text = [&](const std::string& name, const std::string& value) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
               value + "\r\n\r\n";
    };
    // The file part carries the full path as its filename, with "{boundary}" still literal.
    // Filling placeholders after inserting the name would put the real boundary there. Unlike a
    // text, the picture is followed by a single CRLF before the closing delimiter.
    const std::string expected =
        text("status", "x|y|z") + text("a", "a|b") + text("f", "file|txt|/etc/hostname") + "--" +
        b + "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"" +
        picture.toStdString() + "\"\r\nContent-Type: image/unknow\r\n\r\n" + bytes.toStdString() +
        "\r\n--" + b + "--\r\n";
    EXPECT_EQ(hits[0].body, expected);
}

TEST(TestCall, NoneSendsNothing) {
    LoopbackServer server;
    answerAll(server);
    clsQuillo client = clientFor(server);
    // The exception must come before any traffic, and the running server is there to show that no
    // request arrived.
    EXPECT_THROW(TestCall::run(client, SubmitKind::None, "x.json", ParamDict()),
                 std::invalid_argument);
    EXPECT_TRUE(server.requests().empty());
}

TEST(TestCall, TransportFailurePropagates) {
    clsQuillo client;
    {
        // The server is destroyed at the end of this block while the client keeps its address, so
        // the calls below go to a port that no longer answers.
        LoopbackServer gone;
        answerAll(gone);
        client = clientFor(gone);
    }
    ParamDict dict;
    // A plain text row keeps the multipart call from depending on a file, so the lost connection
    // is what makes it fail.
    dict.add("status", "hi");
    for (SubmitKind kind : {SubmitKind::Get, SubmitKind::Post, SubmitKind::PostMultipart}) {
        EXPECT_THROW(TestCall::run(client, kind, "x.json", dict), TransportError);
    }
}

}  // namespace
