// The browser adapter on real views: body replacement as data, script off,
// the top-level address after redirects, one completion per document.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <memory>

#include "app/BrowserControl.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// A loopback site: a redirect chain, a page with frames, plain pages.
void serveSite(LoopbackServer& site) {
    site.setReply("/start", answers::redirect(302, "/middle?step=1"));
    site.setReply("/middle", answers::redirect(302, "/end?code=abc123&state=x"));
    site.setReply("/end", answers::canned(200, "text/html", "<html><body>end</body></html>"));
    site.setReply("/frames", answers::canned(200, "text/html",
                                             "<html><body>top<iframe src='/end'></iframe>"
                                             "<iframe src='/end?two'></iframe></body></html>"));
}

QString bodyHtml(BrowserControl* view) {
    return evaluate(view, QStringLiteral("document.body ? document.body.innerHTML : null"))
        .toString();
}

}  // namespace

class BrowserControlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWebEngineProfile> profile;

    std::unique_ptr<BrowserControl> blankView(bool javaScript) {
        auto view = std::make_unique<BrowserControl>(profile.get(), nullptr);
        view->setJavaScriptEnabled(javaScript);
        view->resize(400, 300);
        view->show();
        QSignalSpy complete(view.get(), &BrowserControl::documentComplete);
        view->navigate(QStringLiteral("about:blank"));
        if (!complete.wait(15000)) return nullptr;
        return view;
    }

private slots:
    void initTestCase() {
        profile = std::make_unique<QWebEngineProfile>();
        QVERIFY(profile->isOffTheRecord());
    }
    void cleanupTestCase() { profile.reset(); }

    void replacingTheBodyTwiceShowsOnlyTheSecond() {
        auto view = blankView(false);
        QVERIFY(view);
        view->replaceBodyHtml(QStringLiteral("<style>td,p{font-size:12px;}</style><p>first</p>"));
        view->replaceBodyHtml(QStringLiteral("<style>td,p{font-size:12px;}</style><p>second</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(
            bodyHtml(view.get()),
            QStringLiteral("<style>td,p{font-size:12px;}</style><p>second</p>"), 10000);
        // Styles inside the fragment apply.
        QCOMPARE(evaluate(view.get(),
                          QStringLiteral("getComputedStyle(document.querySelector('p')).fontSize"))
                     .toString(),
                 QStringLiteral("12px"));
    }

    void aFragmentWaitsForTheDocumentBeingLoaded() {
        auto view = blankView(false);
        QVERIFY(view);
        view->navigate(QStringLiteral("about:blank"));
        view->replaceBodyHtml(QStringLiteral("<b>after the load</b>"));
        QTRY_COMPARE_WITH_TIMEOUT(bodyHtml(view.get()), QStringLiteral("<b>after the load</b>"),
                                  10000);
    }

    // Text that would end or escape a script string literal is body text.
    void fragmentTextCannotBreakOut_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("a\"; window.broken = 1; \"'b");
        QTest::newRow("backslashes") << QStringLiteral("\\\"); window.broken = 1; //\\");
        QTest::newRow("script end")
            << QStringLiteral("x</script><script>window.broken=1</script>y");
        QTest::newRow("line separators") << QStringLiteral("a") + QChar(0x2028) +
                                                QStringLiteral("'; window.broken = 1; '") +
                                                QChar(0x2029) + QStringLiteral("b");
        QTest::newRow("newlines") << QStringLiteral("a\n\"\r\n; window.broken = 1;\tb");
    }

    void fragmentTextCannotBreakOut() {
        QFETCH(QString, text);
        // Script on: a break-out would be seen. Only "<script>" elements are dropped by
        // the parser's rules, and their text never runs from innerHTML.
        auto view = blankView(true);
        QVERIFY(view);
        const QString fragment = QStringLiteral("<pre id='t'>") + text + QStringLiteral("</pre>");
        view->replaceBodyHtml(fragment);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(view.get(), QStringLiteral("!!document.getElementById('t')")).toBool(), 10000);
        const QString shown =
            evaluate(view.get(), QStringLiteral("document.body.textContent")).toString();
        QString expected = text;
        expected.replace(QStringLiteral("</script><script>window.broken=1</script>"),
                         QStringLiteral("window.broken=1"));
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(shown, expected);
        QCOMPARE(evaluate(view.get(), QStringLiteral("typeof window.broken")).toString(),
                 QStringLiteral("undefined"));
    }

    // With script on, the probe fires: so with it off, silence means it did not run.
    void anOnerrorAttributeRunsNothingWithScriptOff_data() {
        QTest::addColumn<bool>("javaScript");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("script off (Web3)") << false << QStringLiteral("untouched");
        QTest::newRow("script on") << true << QStringLiteral("ran");
    }

    void anOnerrorAttributeRunsNothingWithScriptOff() {
        QFETCH(bool, javaScript);
        QFETCH(QString, titleAfter);
        auto view = blankView(javaScript);
        QVERIFY(view);
        evaluate(view.get(), QStringLiteral("document.title = 'untouched'"));
        view->replaceBodyHtml(
            QStringLiteral("<img src=x onerror=\"document.title='ran'\"><p>table</p>"));
        QTRY_VERIFY_WITH_TIMEOUT(bodyHtml(view.get()).contains(QLatin1String("<p>table</p>")),
                                 10000);
        // The broken image has long failed by the time the load of a second one is seen.
        QTest::qWait(500);
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.title")).toString(), titleAfter);
    }

    void currentAddressIsTheLastPageOfARedirectChain() {
        LoopbackServer site;
        serveSite(site);
        auto view = blankView(true);
        QVERIFY(view);
        QSignalSpy complete(view.get(), &BrowserControl::documentComplete);
        view->navigate(site.url(QStringLiteral("/start")));
        QVERIFY(complete.wait(15000));
        QTest::qWait(500);  // a second completion would have come by now
        QCOMPARE(complete.count(), 1);
        QCOMPARE(view->currentAddress(), site.url(QStringLiteral("/end?code=abc123&state=x")));
    }

    void everyFrameDocumentCompletesToo() {
        LoopbackServer site;
        serveSite(site);
        auto view = blankView(true);
        QVERIFY(view);
        QSignalSpy complete(view.get(), &BrowserControl::documentComplete);
        view->navigate(site.url(QStringLiteral("/frames")));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 3, 15000);  // two frames, then the page
        QTest::qWait(500);
        QCOMPARE(complete.count(), 3);
        QCOMPARE(view->currentAddress(), site.url(QStringLiteral("/frames")));
    }

    void aLocalPathIsShownAsAFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture 1.svg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
        file.close();
        auto view = blankView(false);
        QVERIFY(view);
        QSignalSpy complete(view.get(), &BrowserControl::documentComplete);
        view->navigate(path);
        QVERIFY(complete.wait(15000));
        QCOMPARE(view->currentAddress(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.documentElement.localName")),
                 QVariant(QStringLiteral("svg")));
    }
};

QUILLO_APP_TEST_MAIN(BrowserControlTest)
#include "tst_BrowserControl.moc"
