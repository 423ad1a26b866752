// The browser adapter on real views: body replacement as data, script off,
// navigations only where the program sends a guarded view, the picture
// preview, the top-level address after redirects, one completion per document.

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>
#include <string>

#include "app/BrowserControl.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback site: a redirect chain, a page with frames, plain pages, a page
// that never answers (until the site stops), a picture, a style sheet and
// beacons.
void serveSite(LoopbackServer& site) {
    site.setReply("/start", answers::redirect(302, "/middle?step=1"));
    site.setReply("/middle", answers::redirect(302, "/end?code=abc123&state=x"));
    const auto page = [](const char* text) {
        return answers::canned(200, "text/html",
                               std::string("<html><body>") + text + "</body></html>");
    };
    site.setReply("/end", page("end"));
    for (const char* path : {"/answering", "/link", "/form"})
        site.setReply(path, page("elsewhere"));
    site.setReply("/frame", page("framed"));
    site.setReply("/frames", answers::canned(200, "text/html",
                                             "<html><body>top<iframe src='/end'></iframe>"
                                             "<iframe src='/end?two'></iframe></body></html>"));
    site.setReply("/stall", answers::stall());
    site.setReply("/pic.png", answers::canned(200, "image/png", pngBytes(23, 17).toStdString()));
    site.setReply("/style.css",
                  answers::canned(200, "text/css", "p.styled { color: rgb(1, 2, 3); }"));
    for (const char* beacon : {"/beacon", "/beacon-script"})
        site.setReply(beacon, answers::canned(200, "text/plain", ""));
}

// How many requests for that path (any query) the site has seen.
int requestsFor(const LoopbackServer& site, const std::string& path) {
    int n = 0;
    for (const LoopbackServer::Request& request : site.requests()) n += request.path() == path;
    return n;
}

QString bodyHtml(BrowserControl* view) {
    return evaluate(view, QStringLiteral("document.body ? document.body.innerHTML : null"))
        .toString();
}

bool showsMarker(BrowserControl* view, const QString& marker) {
    return evaluate(view, QStringLiteral("document.getElementById('mark') ? "
                                         "document.getElementById('mark').textContent : ''"))
               .toString() == marker;
}

// A real mouse click on the middle of the element with that id.
bool clickElement(BrowserControl* view, const QString& id) {
    const QVariantList at =
        evaluate(view, QStringLiteral("(function () { var e = document.getElementById('%1');"
                                      " if (!e) return null; var r = e.getBoundingClientRect();"
                                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                           .arg(id))
            .toList();
    if (at.size() != 2 || !view->focusProxy()) return false;
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(at[0].toInt(), at[1].toInt()));
    return true;
}

QString dataUrl(const QString& markup) {
    return QStringLiteral("data:text/html;charset=utf-8,") +
           QString::fromLatin1(QUrl::toPercentEncoding(markup));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class BrowserControlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWebEngineProfile> profile;

    std::unique_ptr<BrowserControl> blankView(bool javaScript, bool onlyProgram = false) {
        auto view = std::make_unique<BrowserControl>(profile.get(), nullptr);
        view->setJavaScriptEnabled(javaScript);
        view->setOnlyProgramNavigations(onlyProgram);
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

    // A page that never answers holds no fragment back, nor does one still loading.
    void aFragmentReplacesALoadThatNeverEnds() {
        LoopbackServer site;
        serveSite(site);
        auto view = blankView(false, true);
        QVERIFY(view);
        view->navigate(site.url(QStringLiteral("/stall")));
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(site, "/stall"), 1, 10000);
        view->replaceBodyHtml(QStringLiteral("<b>after the stall</b>"));
        QTRY_COMPARE_WITH_TIMEOUT(bodyHtml(view.get()), QStringLiteral("<b>after the stall</b>"),
                                  10000);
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
        // Script on: a break-out, or a script element of the fragment that ran, would be seen.
        auto view = blankView(true);
        QVERIFY(view);
        const QString fragment = QStringLiteral("<pre id='t'>") + text + QStringLiteral("</pre>");
        view->replaceBodyHtml(fragment);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(view.get(), QStringLiteral("!!document.getElementById('t')")).toBool(), 10000);
        QVERIFY(waitUntilLoaded(view.get()));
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

    // The probe fires on a page navigated to with script on: so silence from a
    // fragment means nothing ran, with the view's script off or on.
    void anOnerrorAttributeRunsNothingInAFragment_data() {
        QTest::addColumn<bool>("javaScript");
        QTest::addColumn<bool>("asFragment");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("fragment, script off (Web3)") << false << true << "untouched";
        QTest::newRow("fragment, script on") << true << true << "untouched";
        QTest::newRow("page, script on") << true << false << "ran";
    }

    void anOnerrorAttributeRunsNothingInAFragment() {
        QFETCH(bool, javaScript);
        QFETCH(bool, asFragment);
        QFETCH(QString, titleAfter);
        auto view = blankView(javaScript);
        QVERIFY(view);
        const QString markup = QStringLiteral(
            "<title>untouched</title><img src=x onerror=\"document.title='ran'\"><p>table</p>");
        if (asFragment)
            view->replaceBodyHtml(markup);
        else
            view->navigate(dataUrl(markup));
        QTRY_VERIFY_WITH_TIMEOUT(bodyHtml(view.get()).contains(QLatin1String("<p>table</p>")),
                                 10000);
        QVERIFY(waitUntilLoaded(view.get()));  // the broken image has failed by then
        QTest::qWait(200);
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.title")).toString(), titleAfter);
    }

    // What a page does on its own: a refresh (to a page that answers and to one
    // that never does), a clicked link, a submitted form, a frame. A view not
    // guarded goes there, which shows that each really navigates; a guarded one
    // stays on what the program gave it, whether the program navigated it to
    // the page or gave it the markup as a fragment, and nothing is requested.
    void navigationsTheProgramDidNotStart_data() {
        QTest::addColumn<QString>("markup");  // %1: the site's root
        QTest::addColumn<QString>("click");   // id of the element to click, if any
        QTest::addColumn<QString>("target");  // the path the page would go to
        QTest::addColumn<QString>("mode");    // "open", "guarded page" or "fragment"
        const QString mark = QStringLiteral("<p id='mark'>table</p>");
        const QString big = QStringLiteral("style='display:block;width:300px;height:60px'");
        const struct {
            const char* name;
            QString markup, click, target;
        } ways[] = {
            {"refresh, answering",
             "<meta http-equiv='refresh' content='0;url=%1/answering'>" + mark, "", "/answering"},
            {"refresh, never answering",
             "<meta http-equiv='refresh' content='0;url=%1/stall'>" + mark, "", "/stall"},
            {"clicked link", mark + "<a id='go' href='%1/link' " + big + ">link</a>", "go",
             "/link"},
            {"submitted form",
             mark +
                 "<form method='post' action='%1/form'><input name='a' value='b'>"
                 "<input id='go' type='submit' value='send' " +
                 big + "></form>",
             "go", "/form"},
            {"frame", "<iframe src='%1/frame'></iframe>" + mark, "", "/frame"},
        };
        for (const auto& way : ways) {
            for (const char* mode : {"open", "guarded page", "fragment"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(way.name, mode)))
                    << way.markup << way.click << way.target << QString::fromLatin1(mode);
            }
        }
    }

    void navigationsTheProgramDidNotStart() {
        QFETCH(QString, markup);
        QFETCH(QString, click);
        QFETCH(QString, target);
        QFETCH(QString, mode);
        LoopbackServer site;
        serveSite(site);
        const QString page = markup.arg(site.url(QString()));
        auto view = blankView(false, mode != QLatin1String("open"));
        QVERIFY(view);
        if (mode == QLatin1String("fragment"))
            view->replaceBodyHtml(page);
        else
            view->navigate(dataUrl(page));
        const std::string path = target.toStdString();
        const bool open = mode == QLatin1String("open");
        // An open view may already have left the page for a refresh or a frame.
        if (!open || !click.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(showsMarker(view.get(), QStringLiteral("table")), 10000);
        const QString shownAt = view->currentAddress();
        if (!click.isEmpty()) QVERIFY(clickElement(view.get(), click));
        if (open) {
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor(site, path), 1, 10000);
            return;
        }
        QTest::qWait(1000);  // an unguarded view has asked by now
        QCOMPARE(requestsFor(site, path), 0);
        QVERIFY(showsMarker(view.get(), QStringLiteral("table")));
        QCOMPARE(view->currentAddress(), shownAt);
        // The next fragment replaces the view all the same.
        view->replaceBodyHtml(QStringLiteral("<p id='mark'>next</p>"));
        QTRY_VERIFY_WITH_TIMEOUT(showsMarker(view.get(), QStringLiteral("next")), 10000);
    }

    // A long table is held back past its first rows while it streams in (so it
    // is not laid out again on every frame); once loaded, every row shows as
    // the fragment's own styles say, and the body is the fragment and the one
    // rule that lets the rows go.
    void aLongTableShowsWholeAsItsStylesSay() {
        QString rows;
        for (int i = 0; i < 3000; ++i)
            rows += QStringLiteral("<tr%1><td>参数%2</td><td>说明</td></tr>\r\n")
                        .arg(i == 2000 ? QStringLiteral(" class=\"gone\"") : QString())
                        .arg(i);
        const QString fragment =
            QStringLiteral("<style>td,p{font-size:12px;}tr.gone{display:none}</style><table>") +
            rows + QStringLiteral("</table>");
        QVERIFY(fragment.size() > 64 * 1024);
        auto view = blankView(false, true);
        QVERIFY(view);
        view->replaceBodyHtml(fragment);
        QVERIFY(QTest::qWaitFor([&] { return waitUntilLoaded(view.get(), 1000); }, 15000));
        const QString expected =
            QString(fragment)
                .replace(QStringLiteral("<table>"), QStringLiteral("<table><tbody>"))
                .replace(QStringLiteral("</table>"), QStringLiteral("</tbody></table>"))
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString body;
        (void)QTest::qWaitFor(
            [&] {
                body = bodyHtml(view.get());
                return body.startsWith(expected);
            },
            10000);
        QVERIFY2(body.startsWith(expected), "the body does not begin with the fragment");
        const QString rest = body.mid(expected.size());
        QVERIFY2(rest.startsWith(QLatin1String("<style data-quillo-rows=")) &&
                     rest.endsWith(QLatin1String("display:revert-layer}}</style>")) &&
                     rest.count(QLatin1String("<")) == 2,
                 qPrintable(rest));
        const auto display = [&](int row) {
            return evaluate(view.get(), QStringLiteral("getComputedStyle(document.querySelectorAll("
                                                       "'tr')[%1]).display")
                                            .arg(row))
                .toString();
        };
        QCOMPARE(display(0), QStringLiteral("table-row"));
        QCOMPARE(display(2999), QStringLiteral("table-row"));
        QCOMPARE(display(2000), QStringLiteral("none"));
    }

    void aFragmentsPicturesAndStyleSheetsLoad() {
        LoopbackServer site;
        serveSite(site);
        auto view = blankView(false, true);
        QVERIFY(view);
        view->replaceBodyHtml(QStringLiteral("<link rel='stylesheet' href='%1/style.css'>"
                                             "<img id='pic' src='%1/pic.png'>"
                                             "<p id='mark' class='styled'>table</p>")
                                  .arg(site.url(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(showsMarker(view.get(), QStringLiteral("table")), 10000);
        QVERIFY(waitUntilLoaded(view.get()));
        QCOMPARE(requestsFor(site, "/pic.png"), 1);
        QCOMPARE(requestsFor(site, "/style.css"), 1);
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.getElementById('pic').naturalWidth"))
                     .toInt(),
                 23);
        QCOMPARE(evaluate(view.get(),
                          QStringLiteral("getComputedStyle(document.getElementById('mark')).color"))
                     .toString(),
                 QStringLiteral("rgb(1, 2, 3)"));
    }

    // Files chosen as a picture that would run script, read another file and
    // call out, by script (only once the file was read) and by an element:
    // navigated to with script on and calls out allowed, they do all of it;
    // shown as a picture in a guarded view with script off, none of it.
    void aPicturePreviewRunsNothingAndReadsNothingElse_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");  // %1: the site's root
        QTest::addColumn<bool>("isPicture");
        const QString script = QStringLiteral(
            "var x = new XMLHttpRequest(); x.open('GET', 'file:///etc/hostname', false);"
            " x.send(); var i = new Image(); i.src = '%1/beacon-script?' + "
            "encodeURIComponent(x.responseText); document.title = 'ran';");
        QTest::newRow("html") << QStringLiteral("picture.html")
                              << "<html><body><script>" + script +
                                     "</script><img src='%1/beacon'></body></html>"
                              << false;
        QTest::newRow("svg") << QStringLiteral("picture.svg")
                             << "<svg xmlns='http://www.w3.org/2000/svg' "
                                "xmlns:xlink='http://www.w3.org/1999/xlink' width='30' "
                                "height='20'><script>" +
                                    script +
                                    "</script><image href='%1/beacon' width='5' height='5'/>"
                                    "<image xlink:href='file:///etc/hostname' width='5' "
                                    "height='5'/><rect width='30' height='20' fill='teal'/></svg>"
                             << true;
    }

    void aPicturePreviewRunsNothingAndReadsNothingElse() {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(bool, isPicture);
        QTemporaryDir dir;
        LoopbackServer site;
        serveSite(site);
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content.arg(site.url(QString())).toUtf8()));

        auto plain = blankView(true);
        QVERIFY(plain);
        plain->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                                true);
        plain->navigate(path);
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(site, "/beacon-script") > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(site, "/beacon") > 0, 10000);
        plain.reset();
        const int before = requestsFor(site, "/beacon") + requestsFor(site, "/beacon-script");

        auto preview = blankView(false, true);
        QVERIFY(preview);
        preview->showPicture(path);
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(preview.get(), QStringLiteral("document.images.length")).toInt(), 1, 10000);
        QVERIFY(waitUntilLoaded(preview.get()));
        QTest::qWait(500);
        QCOMPARE(requestsFor(site, "/beacon") + requestsFor(site, "/beacon-script"), before);
        QVERIFY(evaluate(preview.get(), QStringLiteral("document.title")).toString() !=
                QLatin1String("ran"));
        // An SVG shows as a picture (its size known); an HTML file as a broken one.
        QCOMPARE(evaluate(preview.get(), QStringLiteral("document.images[0].naturalWidth")).toInt(),
                 isPicture ? 30 : 0);
    }

    void aPicturePreviewShowsThePicture() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("图片 1.gif"));  // named as another type
        QVERIFY(writeFile(path, pngBytes(37, 23)));
        auto view = blankView(false, true);
        QVERIFY(view);
        view->showPicture(path);
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view.get(), QStringLiteral("document.images.length")).toInt(), 1, 10000);
        QVERIFY(waitUntilLoaded(view.get()));
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.images[0].naturalWidth")).toInt(),
                 37);
        QCOMPARE(evaluate(view.get(), QStringLiteral("document.images[0].naturalHeight")).toInt(),
                 23);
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
        QVERIFY(
            writeFile(path, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"));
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
