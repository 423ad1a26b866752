// vbsUpload streams its files from disk: what arrives is BuildFormData's body
// byte for byte, and a file that changes while it goes out fails the upload.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "UploadTestUtil.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PausingReceiver.h"

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The array may
// start uninitialized because the loop writes each byte.
QByteArray randomBytes(qsizetype n, unsigned seed) {
    QByteArray bytes(n, Qt::Uninitialized);
    std::mt19937 rng(seed);
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

}  // namespace

TEST(StreamedUpload, WhatArrivesIsBuildFormDataByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pic = dir.filePath(QStringLiteral("图 \"1\".png"));
    writeFile(pic, randomBytes(6 * 1024 * 1024 + 11, 7));  // several send buffers
    const QString small = dir.filePath(QStringLiteral("a.txt"));
    writeFile(small, awkwardBytes());
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    writeFile(empty, {});
    LoopbackServer server;
    server.setReply("/bytes",
                    answers::canned(200, "application/octet-stream", std::string("\0\r\n--x", 6)));
    server.setReply("/upload", answers::canned(200, "text/plain; charset=utf-8", "已收到"));
    const QString download = QString::fromStdString(server.url("/bytes"));
    const struct {
        const char* what;
        ParamDict dict;
    } cases[] = {
        {"picture first, as the publish tab sends it",
         dictOf({{"pic", "pic|png|" + pic}, {"status", QStringLiteral("txt|raw|你好 a&b")}})},
        {"every kind, skipped entries and empty parts", dictOf({{"skip", "x|y|z"},
                                                                {"f", "file|txt|" + small},
                                                                {"e", "file|bin|" + empty},
                                                                {"u", "url||" + download},
                                                                {"t", "txt|raw|"},
                                                                {"p", "Pic|JPG|" + pic},
                                                                {"plain", "ok"}})},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clsFileUpload up(RequestContext{}, exampleClock());
        up.c_strDestURL = QString::fromStdString(server.url("/upload"));
        up.c_param = &c.dict;
        up.vbsUpload();
        EXPECT_EQ(up.c_strResponseText, QStringLiteral("已收到"));
        const auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        const LoopbackServer::Request& posted = requests.back();
        ASSERT_EQ(posted.target, "/upload");
        EXPECT_EQ(posted.header("Content-Type"),
                  "multipart/form-data; boundary=" + up.c_strBoundary.toStdString());
        const QByteArray expected = up.BuildFormData(up.c_strBoundary, c.dict);
        EXPECT_EQ(posted.header("Content-Length"), std::to_string(expected.size()));
        EXPECT_TRUE(posted.body == expected.toStdString())
            << "got " << posted.body.size() << " bytes, BuildFormData has " << expected.size();
    }
}

TEST(StreamedUpload, AFileThatChangesSizeWhileSentFailsTheUpload) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kSize = 48 * 1024 * 1024;  // more than the socket buffers hold
    const QString pic = dir.filePath(QStringLiteral("pic.png"));
    writeFile(pic, randomBytes(kSize, 9));
    // The receiver stops reading after 1 MiB; meanwhile the picture is cut in half.
    PausingReceiver receiver(1 << 20, [&] { ASSERT_TRUE(QFile::resize(pic, kSize / 2)); });
    const ParamDict dict = dictOf({{"pic", "pic|png|" + pic}, {"status", "txt|raw|hi"}});
    clsFileUpload up(RequestContext{}, exampleClock());
    up.c_strResponseText = QStringLiteral("earlier answer");
    up.c_strDestURL = QString::fromStdString(receiver.url());
    up.c_param = &dict;
    try {
        up.vbsUpload();
        ADD_FAILURE() << "no error";
    } catch (const UploadError& e) {
        EXPECT_NE(dynamic_cast<const UploadAbortedError*>(&e), nullptr) << "told as nothing sent";
        EXPECT_TRUE(e.message().contains(pic)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("在发送期间变短了")))
            << e.message().toStdString();
        EXPECT_TRUE(up.c_strErrMsg.endsWith(e.message()));
    }
    EXPECT_EQ(up.c_strResponseText, QStringLiteral("earlier answer"));
    receiver.finish();
    EXPECT_GT(receiver.declaredLength(), static_cast<std::uint64_t>(kSize));
    EXPECT_LT(receiver.receivedLength(), receiver.declaredLength());
}
