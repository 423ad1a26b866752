// The program's login browser against the sandbox while someone guesses the
// account's password elsewhere: the browser keeps the cookie of its first
// login for the session and sends it back, so its next login goes through
// while a new browser is made to wait.
#include <httplib.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <thread>

#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "sandbox/LoginThrottle.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/WindowHarness.h"

namespace {

constexpr int kPageTimeoutMs = 20000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A login from a browser that never logged in: the answer's status.
int newBrowserLogin(int port, const SandboxConfig& config, const std::string& password) {
    httplib::Client cli("127.0.0.1", port);
    const auto res =
        cli.Post("/oauth2/authorize", httplib::Params{{"client_id", config.appKey},
                                                      {"response_type", "code"},
                                                      {"redirect_uri", config.redirectUri},
                                                      {"account", config.account},
                                                      {"password", password}});
    return res ? res->status : -1;
}

}  // namespace

class LoginCookieTest : public QObject {
    Q_OBJECT

    // Opens the login page in the tab's browser and logs in there.
    static bool loginInTheView(AuthTab* tab, const QString& authorizePage,
                               const SandboxConfig& config) {
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Login"), Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] { return control<QLineEdit>(tab, "Text_Location")->text() == authorizePage; },
                kPageTimeoutMs))
            return false;
        if (!QTest::qWaitFor(
                [&] {
                    return submitSandboxLogin(control<BrowserControl>(tab, "Web2"), config, 2000);
                },
                kPageTimeoutMs))
            return false;
        const QString landed = q(config.redirectUri) + "?code=";
        return QTest::qWaitFor(
            [&] { return control<QLineEdit>(tab, "Text_Location")->text().startsWith(landed); },
            kPageTimeoutMs);
    }

private slots:
    void aBrowserLetInBeforeGetsInWhileAGuesserRuns() {
        SandboxPlatform platform;
        QVERIFY(platform.start());
        LoopbackServer proxy;
        proxy.setDefaultReply(answers::forwardTo(platform.server->port()));
        const QString root = proxy.url(QString());
        WindowHarness h;
        QVERIFY(h.writeSettings(platform.settings(root)));
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SSTab1->setCurrentWidget(form.authTab);
        AuthTab* tab = form.authTab;
        const QString authorizePage =
            root + "/oauth2/authorize?client_id=" + q(platform.config.appKey) +
            "&response_type=code&redirect_uri=" + q(platform.config.redirectUri);

        QVERIFY(loginInTheView(tab, authorizePage, platform.config));

        // Wrong passwords from elsewhere, each once its wait is over, until
        // the account waits 8 s.
        const int port = platform.server->port();
        for (int i = 0; i < LoginThrottle::kFreeFailures + 3; ++i) {
            const qint64 waitMs = LoginThrottle::delayAfter(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            QCOMPARE(newBrowserLogin(port, platform.config, "guess"), 200);
        }
        QCOMPARE(newBrowserLogin(port, platform.config, platform.config.password), 429);

        QVERIFY(loginInTheView(tab, authorizePage, platform.config));
        // Still within the account's wait: the view got in on its cookie alone.
        QCOMPARE(newBrowserLogin(port, platform.config, platform.config.password), 429);

        std::vector<LoopbackServer::Request> logins;
        for (const auto& request : proxy.requests())
            if (request.method == "POST" && request.target == "/oauth2/authorize")
                logins.push_back(request);
        QCOMPARE(logins.size(), size_t(2));
        QVERIFY(logins[0].header("Cookie").find("quillo_device=") == std::string::npos);
        QVERIFY2(logins[1].header("Cookie").find("quillo_device=") != std::string::npos,
                 logins[1].head.c_str());
    }
};

QUILLO_APP_TEST_MAIN(LoginCookieTest)
#include "tst_LoginCookie.moc"
