// A picture published through clsQuillo::Postpic to the real sandbox platform,
// then fetched back: the stored bytes are the file's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "UploadTestUtil.h"
#include "client/clsQuillo.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/SandboxLoginFlow.h"

namespace {

// Used both to start the server and to log in, so the key, account and redirect address agree on
// the two sides.
const SandboxConfig kConfig{"5550001111", "9c1d7e0b2a4f48a6b3e5d7c9f1a3b5d7",
                            "http://127.0.0.1:8460/oauth2/default.html", "uploader@quillo.local",
                            "pw-upload-test"};

}  // namespace

TEST(PostpicToSandbox, StoredPictureEqualsTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("照片.png");
    const QByteArray bytes = awkwardBytes() + QByteArray(300000, '\x5a') + awkwardBytes();
    writeFile(path, bytes);

    SandboxServer server(kConfig);
    const int port = server.start(0);
    const std::string token = sandboxToken(port, kConfig);
    ASSERT_FALSE(token.empty());

    clsQuillo q;
    q.c_baseUrl = QString::fromStdString(server.rootUrl()) + QStringLiteral("/2/{0}");
    q.c_access_Token = QString::fromStdString(token);
    ParamDict dict;
    dict.add(QStringLiteral("pic"), QStringLiteral("pic|png|") + path);
    dict.add(QStringLiteral("status"), QStringLiteral("txt|raw|带图的一条 #%&"));
    const QString answer = q.Postpic(QStringLiteral("t/add_pic"), dict, true);

    const QJsonObject status = QJsonDocument::fromJson(answer.toUtf8()).object();
    ASSERT_TRUE(status.contains("original_pic")) << answer.toStdString();
    const std::string picUrl = status.value("original_pic").toString().toStdString();
    const std::string root = server.rootUrl();
    ASSERT_EQ(picUrl.rfind(root, 0), 0u) << picUrl;

    httplib::Client cli("127.0.0.1", port);
    const auto pic = cli.Get(picUrl.substr(root.size()).c_str());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->status, 200);
    EXPECT_TRUE(pic->body == bytes.toStdString()) << "stored " << pic->body.size() << " bytes";
    server.stop();
}
