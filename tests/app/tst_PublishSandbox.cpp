// End to end against the local platform: a status with a picture and one
// without, published from the window, then read back from the home timeline
// through the window's own platform client.
#include <httplib.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>

#include "app/FirstStepLine.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "client/clsQuillo.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/WindowHarness.h"

namespace {

// The application and account are made up for this run; nothing is built in.
SandboxConfig randomConfig() {
    SandboxConfig config;
// GCC 12 at -O3 sees a "3" + std::string&& as a memcpy that may overlap
// (-Wrestrict, a known false positive of its string inlining); nothing overlaps.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    config.appKey = "3" + std::to_string(QRandomGenerator::global()->bounded(100000000, 999999999));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    config.appSecret = randomHex(16).toStdString();
    // Registered only; nothing is ever sent to it.
    config.redirectUri = "http://127.0.0.1:8460/oauth2/default.html";
    config.account = "tester@quillo.local";
    config.password = randomHex(6).toStdString();
    return config;
}

bool writeSettings(const QString& path, const SandboxServer& server, const SandboxConfig& c) {
    const QString root = QString::fromStdString(server.rootUrl());
    const QString text =
        QStringLiteral(
            "[Quillo]\nbaseUrl=%1/2/{0}\nauthorizeUrl=%1/oauth2/authorize\n"
            "tokenUrl=%1/oauth2/access_token\nApp_Key=%2\nApp_Secret=%3\n"
            "redirect_uri=%4\ncode=\naccess_Token=\nexpires=\nremind=\nuid=\n")
            .arg(root, QString::fromStdString(c.appKey), QString::fromStdString(c.appSecret),
                 QString::fromStdString(c.redirectUri));
    // Private, as the program leaves a file with secrets: one others may read gets a notice.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0 &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QJsonObject jsonObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Key by key, as a keyboard with these keys would send them (keyClicks takes ASCII only).
void typeStatus(LimitedPlainTextEdit* box, const QString& text) {
    box->clear();
    box->setFocus();
    for (const QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, box, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, key, QString(c), Qt::NoModifier);
    }
}

}  // namespace

class PublishSandboxTest : public QObject {
    Q_OBJECT

private slots:
    void publishedStatusesAppearInTheTimeline() {
        const SandboxConfig config = randomConfig();
        SandboxServer server(config);
        const int port = server.start(0);

        WindowHarness h;
        QVERIFY(writeSettings(h.settingsPath(), server, config));
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        clsQuillo& quillo = form.quillo();
        QCOMPARE(quillo.c_App_Key, QString::fromStdString(config.appKey));

        quillo.c_code = sandboxLoginCode(port, config);
        QVERIFY(!quillo.c_code.isEmpty());
        const QString grant = quillo.Get_oauth_token();
        QVERIFY2(!quillo.c_access_Token.isEmpty(), qPrintable(grant));
        // The status line's next step on this machine's platform: publish or test, until one is
        // answered.
        FirstStepLine* nextStep = form.firstStepLine;
        QTRY_VERIFY2_WITH_TIMEOUT(nextStep->hint().contains(QStringLiteral("发布")),
                                  qPrintable(nextStep->hint()), kWindowWaitMs);

        PublishTab* tab = form.publishTab;
        form.SSTab1->setCurrentWidget(tab);

        // With a picture, chosen through the tab's chooser.
        const QString picture = h.folder.filePath(QStringLiteral("照片/小图.png"));
        QImage image(5, 3, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 90, 128));
        QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
        QVERIFY(image.save(picture, "PNG"));
        QFile pictureFile(picture);
        QVERIFY(pictureFile.open(QIODevice::ReadOnly));
        const QByteArray pictureBytes = pictureFile.readAll();
        h.files.answer = picture;
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Sel"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(tab, "Text_PicType")->text(), QStringLiteral("png"));

        // A bar in the status is a character like any other.
        const QString withBar = QStringLiteral("价格|涨了");
        typeStatus(control<LimitedPlainTextEdit>(tab, "Text_C"), withBar);
        QVERIFY(control<QCheckBox>(tab, "Check_pic")->isChecked());
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Publish"), Qt::LeftButton);
        QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
        const QJsonObject withPicture =
            jsonObject(control<ResultBox>(tab, "Text_R")->toPlainText());
        QTRY_VERIFY2_WITH_TIMEOUT(nextStep->hint().isEmpty() && !nextStep->isVisible(),
                                  qPrintable(nextStep->hint()), kWindowWaitMs);
        QVERIFY2(withPicture.contains("original_pic"),
                 qPrintable(control<ResultBox>(tab, "Text_R")->toPlainText()));
        QCOMPARE(withPicture.value("text").toString(), withBar);

        // Without: the status goes form-encoded and arrives as typed, "%", "+", "&" and "=" too.
        QTest::mouseClick(control<QCheckBox>(tab, "Check_pic"), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>(tab, "Check_pic")->isChecked());
        const QString plain = QStringLiteral("café a&b=c 1+1=2 50%25off");
        typeStatus(control<LimitedPlainTextEdit>(tab, "Text_C"), plain);
        QCOMPARE(control<LimitedPlainTextEdit>(tab, "Text_C")->toPlainText(), plain);
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Publish"), Qt::LeftButton);
        QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
        const QJsonObject withoutPicture =
            jsonObject(control<ResultBox>(tab, "Text_R")->toPlainText());
        QCOMPARE(withoutPicture.value("text").toString(), plain);
        QVERIFY(!withoutPicture.contains("original_pic"));

        // Both in the timeline, read through the window's client.
        ParamDict query;
        query.add(QStringLiteral("count"), QStringLiteral("100"));
        const QString timelineText =
            quillo.httpGet(QStringLiteral("t/home_timeline.json"), &query, true);
        const QJsonArray statuses = jsonObject(timelineText).value("statuses").toArray();
        QJsonObject foundPicture, foundPlain;
        int matches = 0;
        for (const QJsonValue& value : statuses) {
            const QJsonObject status = value.toObject();
            if (status.value("text").toString() == withBar) foundPicture = status;
            if (status.value("text").toString() == plain) foundPlain = status;
            matches += status.value("idstr") == withPicture.value("idstr") ||
                       status.value("idstr") == withoutPicture.value("idstr");
        }
        QVERIFY2(matches == 2, qPrintable(timelineText));
        QCOMPARE(foundPicture.value("idstr"), withPicture.value("idstr"));
        QCOMPARE(foundPlain.value("idstr"), withoutPicture.value("idstr"));
        QVERIFY(!foundPlain.contains("original_pic"));

        // The picture the platform serves is the file's bytes.
        const std::string picUrl = foundPicture.value("original_pic").toString().toStdString();
        const std::string root = server.rootUrl();
        QVERIFY2(picUrl.rfind(root + "/", 0) == 0, picUrl.c_str());
        httplib::Client cli("127.0.0.1", port);
        const auto served = cli.Get(picUrl.substr(root.size()).c_str());
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QCOMPARE(QByteArray::fromStdString(served->body), pictureBytes);

        server.stop();
    }
};

QUILLO_APP_TEST_MAIN(PublishSandboxTest)
#include "tst_PublishSandbox.moc"
