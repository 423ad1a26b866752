// The authorization tab end to end: the real login browser against the
// in-process sandbox, the code taken from the redirect, the two token buttons,
// and what the user sees when the platform refuses or does not answer.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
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
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/FirstStepLine.h"
#include "app/TokenStatusLine.h"
#include "client/clsQuillo.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/WindowHarness.h"

namespace {

// An upper limit, not a delay: the QTRY macros poll and go on as soon as their condition holds.
constexpr int kPageTimeoutMs = 20000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Text that is not a JSON object gives an empty object, in which lookups yield empty strings and
// contains("error") is false. The checks therefore print the raw text when they fail.
QJsonObject jsonObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The click is delivered before this returns. The token button checks rely on that and read the
// log and the client's fields straight away, without waiting.
void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

bool submitLogin(BrowserControl* view, const SandboxConfig& config) {
    return submitSandboxLogin(view, config, kPageTimeoutMs);
}

// A call through the base URL, which puts the client's token in the address.
QString timeline(clsQuillo& quillo) {
    // The query lives on the stack and is passed by address, so it has to outlast the call.
    ParamDict query;
    query.add(QStringLiteral("count"), QStringLiteral("5"));
    return quillo.httpGet(QStringLiteral("t/home_timeline.json"), &query, true);
}

}  // namespace

class AuthFlowTest : public QObject {
    Q_OBJECT

    // The window on its authorization tab, from a folder holding these settings.
    static AuthTab* openOn(WindowHarness& h, const QMap<QString, QString>& settings) {
        // The settings must be on disk before the window opens, since it starts from them. A
        // failed step returns nullptr, which callers check before using the tab. The pointer
        // belongs to the window held by h, and the tab is made current so that its buttons can be
        // clicked.
        if (!h.writeSettings(settings)) return nullptr;
        Form_Quillo& form = h.open();
        form.show();
        if (!waitUntilShown(&form)) return nullptr;
        form.SSTab1->setCurrentWidget(form.authTab);
        return form.authTab;
    }

private slots:
    // One long session in which each step needs what the last one left: a code from the redirect,
    // a token from the code, a second token from the refresh, and at the end a refusal that must
    // change nothing.
    void loginCodeTokenRefreshAndACall() {
        // Declared before the harness, so it is destroyed after it and the platform is still there
        // while the window closes.
        SandboxPlatform platform;
        QVERIFY(platform.start());
        WindowHarness h;
        QMap<QString, QString> settings = platform.settings();
        // Planted so that the empty code found after the login page opens proves it was cleared,
        // not that it was never set.
        settings.insert("code", "stale_code_of_an_earlier_run");
        AuthTab* tab = openOn(h, settings);
        QVERIFY(tab);
        clsQuillo& quillo = h.form->quillo();

        // Without a token the platform refuses the call that later succeeds.
        const QString refused = timeline(quillo);
        QVERIFY2(jsonObject(refused).contains("error"), qPrintable(refused));

        // The authorization page: its address in the box, and no code in it
        // (response_type=code follows "&"), so the stale code is gone.
        press(control<QPushButton>(tab, "Cmd_Login"));
        // The address is compared whole, with the redirect address in it unescaped, exactly as the
        // box shows it.
        const QString authorizePage =
            platform.root() + "/oauth2/authorize?client_id=" + q(platform.config.appKey) +
            "&response_type=code&redirect_uri=" + q(platform.config.redirectUri);
        // The page loads asynchronously, so the address is polled for. The check of the code comes
        // after it, once the browser has reported the page.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(tab, "Text_Location")->text(), authorizePage,
                                  kPageTimeoutMs);
        QCOMPARE(quillo.c_code, QString());
        // On this machine's platform the status line names the next step, as each is done.
        FirstStepLine* nextStep = h.form->firstStepLine;
        QTRY_VERIFY2_WITH_TIMEOUT(nextStep->hint().contains(QStringLiteral("按“登录”")),
                                  qPrintable(nextStep->hint()), kPageTimeoutMs);

        // Log in and grant: the browser lands on the redirect address.
        QVERIFY(submitLogin(control<BrowserControl>(tab, "Web2"), platform.config));
        const QString redirectPrefix = q(platform.config.redirectUri) + "?code=";
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QLineEdit>(tab, "Text_Location")->text().startsWith(redirectPrefix),
            kPageTimeoutMs);
        // The sandbox's codes have 32 characters. The next check shows that the code is everything
        // after "?code=", with nothing cut off or added.
        QCOMPARE(quillo.c_code.size(), 32);
        QCOMPARE(control<QLineEdit>(tab, "Text_Location")->text(), redirectPrefix + quillo.c_code);
        // Taking the code from the redirect must be silent; this also makes the message counts
        // below start from zero.
        QVERIFY(h.messages.messages.isEmpty());
        QTRY_VERIFY2_WITH_TIMEOUT(nextStep->hint().contains(QStringLiteral("按“授权”")),
                                  qPrintable(nextStep->hint()), kPageTimeoutMs);

        // "授权": the raw answer in the log, its members in the client.
        press(control<QPushButton>(tab, "Cmd_GetAccess_token"));
        const QString grantText = control<ResultBox>(tab, "Text_Log")->toPlainText();
        const QJsonObject grant = jsonObject(grantText);
        QVERIFY2(!grant.value("access_token").toString().isEmpty(), qPrintable(grantText));
        QCOMPARE(quillo.c_access_Token, grant.value("access_token").toString());
        // The platform sends a JSON number but the client holds text, so the number is converted
        // before comparing.
        QCOMPARE(quillo.c_expires_in, QString::number(grant.value("expires_in").toInteger()));
        QCOMPARE(quillo.c_uid, grant.value("uid").toString());
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("授权成功！"));
        QCOMPARE(h.messages.messages[0].icon, MessageSink::Icon::Information);
        // Kept so that the refresh can be shown to bring a different token, not the same one
        // again.
        const QString firstToken = quillo.c_access_Token;
        QTRY_VERIFY2_WITH_TIMEOUT(nextStep->hint().contains(QStringLiteral("“测试结果”")),
                                  qPrintable(nextStep->hint()), kPageTimeoutMs);
        QVERIFY(nextStep->isVisible());

        // "刷新授权": the same stored code brings a new token.
        press(control<QPushButton>(tab, "Cmd_RefreshToken"));
        const QString refreshText = control<ResultBox>(tab, "Text_Log")->toPlainText();
        const QJsonObject refreshed = jsonObject(refreshText);
        QVERIFY2(!refreshed.value("access_token").toString().isEmpty(), qPrintable(refreshText));
        QCOMPARE(quillo.c_access_Token, refreshed.value("access_token").toString());
        QVERIFY(quillo.c_access_Token != firstToken);
        // Messages pile up in the sink: the first came from the grant, the second from the
        // refresh.
        QCOMPARE(h.messages.messages.size(), 2);
        QCOMPARE(h.messages.messages[1].text, QStringLiteral("刷新授权成功！"));
        QCOMPARE(h.messages.messages[1].icon, MessageSink::Icon::Information);

        // Calls through the base URL now carry the token.
        const QString home = timeline(quillo);
        const QJsonDocument homeDoc = QJsonDocument::fromJson(home.toUtf8());
        // isObject is checked too, because an answer that is not JSON would also have no "error"
        // member.
        QVERIFY2(homeDoc.isObject() && !homeDoc.object().contains("error"), qPrintable(home));

        // "授权" again with the code already used: the platform refuses, the log
        // shows why, and the token that still works stays in all four fields.
        const QStringList held{quillo.c_access_Token, quillo.c_expires_in, quillo.c_remind_in,
                               quillo.c_uid};
        press(control<QPushButton>(tab, "Cmd_GetAccess_token"));
        const QString refusedText = control<ResultBox>(tab, "Text_Log")->toPlainText();
        QVERIFY2(jsonObject(refusedText).contains("error"), qPrintable(refusedText));
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QStringList{quillo.c_access_Token, quillo.c_expires_in, quillo.c_remind_in,
                              quillo.c_uid}),
                 held);
        // Still two: this refusal is told through the log and the token line, not in a message
        // box.
        QCOMPARE(h.messages.messages.size(), 2);
        // The line has to say that the token is unchanged, give the platform's error, and show the
        // last six characters of the token still held.
        const QString line = h.form->tokenLine->text();
        QVERIFY2(line.startsWith(QStringLiteral("令牌未变：")) &&
                     line.contains(jsonObject(refusedText).value("error").toString()) &&
                     line.contains(held[0].right(6)),
                 qPrintable(line));
        // Equal fields alone would not show that the platform still accepts the token, so a call
        // is made with it.
        const QString again = timeline(quillo);
        QVERIFY2(!QJsonDocument::fromJson(again.toUtf8()).object().contains("error"),
                 qPrintable(again));
    }

    // A refusal by the platform is an answer, not a failed connection: it goes to the log without
    // a message box, and the old token stays.
    void wrongSecretShowsThePlatformsAnswer() {
        SandboxPlatform platform;
        QVERIFY(platform.start());
        WindowHarness h;
        QMap<QString, QString> settings = platform.settings();
        // A code obtained directly from the sandbox, so this test needs no login through the
        // browser.
        const QString code = platform.freshCode();
        QVERIFY(!code.isEmpty());
        settings.insert("code", code);
        settings.insert("access_Token", "token_of_an_earlier_run");
        AuthTab* tab = openOn(h, settings);
        QVERIFY(tab);
        clsQuillo& quillo = h.form->quillo();

        // The typed secret takes effect through the save button, so the press that follows has to
        // come before the grant.
        control<QLineEdit>(tab, "Txt_AppSecret")->setText("wrong" + randomHex(8));
        press(control<QPushButton>(tab, "Cmd_SaveAppkey"));
        // Emptied after saving, so that what is counted below can come only from the grant button.
        h.messages.messages.clear();
        press(control<QPushButton>(tab, "Cmd_GetAccess_token"));
        const QString answer = control<ResultBox>(tab, "Text_Log")->toPlainText();
        QVERIFY2(jsonObject(answer).contains("error"), qPrintable(answer));
        QVERIFY2(answer.contains("client_secret"), qPrintable(answer));
        QCOMPARE(quillo.c_access_Token, QStringLiteral("token_of_an_earlier_run"));
        // value(0) gives a default message when the list is empty, where [0] would read past its
        // end.
        QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));

        // The code was good all along: with the right secret the same press succeeds.
        control<QLineEdit>(tab, "Txt_AppSecret")->setText(q(platform.config.appSecret));
        press(control<QPushButton>(tab, "Cmd_SaveAppkey"));
        h.messages.messages.clear();
        press(control<QPushButton>(tab, "Cmd_GetAccess_token"));
        QVERIFY2(!quillo.c_access_Token.isEmpty(),
                 qPrintable(control<ResultBox>(tab, "Text_Log")->toPlainText()));
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("授权成功！"));
    }

    // The column holds the button's object name, by which the test finds it, and the row is named
    // after its caption. Both buttons must meet the same expectations.
    void unreachableTokenEndpoint_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("授权") << QStringLiteral("Cmd_GetAccess_token");
        QTest::newRow("刷新授权") << QStringLiteral("Cmd_RefreshToken");
    }

    // With no answer at all the user gets one warning, while the client's fields and the log stay
    // as they were.
    void unreachableTokenEndpoint() {
        QFETCH(QString, button);
        // Nothing should be listening on this port, so the request fails to connect. A port of
        // zero or less means none was found.
        const int port = unusedLoopbackPort();
        QVERIFY(port > 0);
        // Random values of this length will not turn up in the message by chance, so finding one
        // there means it was really quoted.
        const QString secret = randomHex(16);
        const QString code = randomHex(16);
        const QString token = randomHex(20);
        const QString endpoint =
            QStringLiteral("http://127.0.0.1:%1/oauth2/access_token").arg(port);
        WindowHarness h;
        AuthTab* tab = openOn(h, {{"tokenUrl", endpoint},
                                  {"App_Key", "3210987654"},
                                  {"App_Secret", secret},
                                  {"redirect_uri", "http://127.0.0.1:9/oauth2/default.html"},
                                  {"code", code},
                                  {"access_Token", token},
                                  {"expires", "2592000"},
                                  {"remind", "36000"},
                                  {"uid", "1000000001"}});
        QVERIFY(tab);
        clsQuillo& quillo = h.form->quillo();
        // Planted so that an overwritten or emptied log would be noticed.
        control<ResultBox>(tab, "Text_Log")->setPlainText(QStringLiteral("earlier answer"));

        press(tab->findChild<QPushButton*>(button));
        QCOMPARE(h.messages.messages.size(), 1);
        const auto& shown = h.messages.messages[0];
        QCOMPARE(shown.icon, MessageSink::Icon::Warning);
        // The warning must name the host that could not be reached, which is in the endpoint's
        // address, yet quote none of the three values that grant access.
        QVERIFY2(shown.text.contains("127.0.0.1"), qPrintable(shown.text));
        for (const QString& hidden : {secret, code, token})
            QVERIFY2(!shown.text.contains(hidden), qPrintable(shown.text));
        // The code must survive as well, so that the user can press again once the platform can be
        // reached.
        QCOMPARE(quillo.c_code, code);
        QCOMPARE(quillo.c_access_Token, token);
        QCOMPARE(quillo.c_expires_in, QStringLiteral("2592000"));
        QCOMPARE(quillo.c_remind_in, QStringLiteral("36000"));
        QCOMPARE(quillo.c_uid, QStringLiteral("1000000001"));
        QCOMPARE(control<ResultBox>(tab, "Text_Log")->toPlainText(),
                 QStringLiteral("earlier answer"));
    }
};

QUILLO_APP_TEST_MAIN(AuthFlowTest)
#include "tst_AuthFlow.moc"
