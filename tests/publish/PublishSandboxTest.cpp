// Statuses published through the platform client to the real sandbox, then read back
// from the home timeline: each arrives exactly as typed, with a picture and without.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include "client/clsQuillo.h"
#include "publish/PublishCall.h"
#include "tests/support/SandboxFixture.h"

namespace {

class PublishToSandbox : public SandboxFixture {};

// Checks each status twice: in the answer to its own publish call, and again in the timeline once
// all of them are in.
TEST_F(PublishToSandbox, TimelineHoldsEachStatusAsTyped) {
    const std::string token = obtainToken();
    ASSERT_FALSE(token.empty());
    clsQuillo client;
    // The client expects an address with a {0} placeholder, so the sandbox root is extended by
    // one.
    client.c_baseUrl = QString::fromStdString(root()) + QStringLiteral("/2/{0}");
    client.c_access_Token = QString::fromStdString(token);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("图.png"));
    {
        // The file is closed at the end of this block, so its bytes are on disk before the first
        // upload.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These eight bytes are just the PNG signature, with no image data after it; the sandbox
        // has to accept that much as a picture.
        file.write("\x89PNG\r\n\x1a\n");
    }
    // The last text would turn into three parameters if its "&" and "=" went out unencoded, and
    // would then be stored as a bare x.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("价格|涨了"), true},
        {QStringLiteral("a&b=c 1+1=2 50%25off"), true},
        {QStringLiteral("50%25off"), false},
        {QStringLiteral("1+1=2"), false},
        {QStringLiteral("a&b=c"), false},
        {QStringLiteral("看 http://q.lo/a%20b?x=1&y=2"), false},
        {QStringLiteral("x&access_token=y&pic_id=3"), false},
    };
    QStringList typed;
    for (const auto& [status, withPicture] : cases) {
        SCOPED_TRACE(status.toStdString());
        const QString answer = Publish::publish(client, withPicture, "png", picture, status);
        const QJsonObject published = QJsonDocument::fromJson(answer.toUtf8()).object();
        EXPECT_EQ(published.value("text").toString().toStdString(), status.toStdString())
            << answer.toStdString();
        // The field original_pic has to be there exactly when a picture was sent, which shows that
        // the two ways of publishing were not mixed up.
        EXPECT_EQ(published.contains("original_pic"), withPicture) << answer.toStdString();
        typed.append(status);
    }

    // Asks for 50 entries so that all seven statuses fit on one page.
    const auto timeline = get("t/home_timeline?count=50", token);
    ASSERT_TRUE(timeline);
    QStringList stored;
    for (const QJsonValue& status : jsonOf(timeline).value("statuses").toArray())
        stored.append(status.toObject().value("text").toString());
    // Both lists are sorted, so the order of the timeline plays no part. The comparison is still
    // strict about content: a lost, doubled or foreign status in the timeline fails it.
    typed.sort();
    stored.sort();
    EXPECT_EQ(stored.join(u'\n').toStdString(), typed.join(u'\n').toStdString());
}

}  // namespace
