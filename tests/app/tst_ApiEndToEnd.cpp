// The explorer end to end against the in-process sandbox: the shipped
// catalogue loaded, methods selected, their tables shown in Web3, values
// typed, "测试结果" pressed and the sandbox's answer read back.

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ApiHarness.h"
#include "app/ApiTab.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Runs the interface explorer against local servers, from a catalogue line through the
// documentation view and the typed values to the answer in the result box. The helpers find a line
// by its path, read the result box as JSON, press buttons and recognise the parameter table.
// Answers and messages are compared right after a press, while the view's content is polled
// because it renders later. Most tests use the harness's sandbox; two put a loopback server in its
// place, for replies it must control exactly. This constant is the style text that the view's body
// starts with.
const QString kStyle = QStringLiteral("<style>td,p{font-size:12px;}</style>");

// Gives an empty array if the file cannot be opened, so a caller that relies on the content has to
// check for that.
QByteArray shippedCatalogue() {
    QFile file(QStringLiteral(QUILLO_CATALOGUE_SOURCE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the second field only: "一|t/a|x|get|/wiki/a" matches "t/a". The first match wins, and
// -1 means that no line has the path.
int rowOf(ApiHarness& h, const QString& path) {
    const QStringList entries = h.entries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).section(QLatin1Char('|'), 1, 1) == path) return i;
    return -1;
}

// Text that is not a JSON object gives an empty object, whose values all read as empty. A test
// that depends on a field should therefore first check that it is there, and print the raw text if
// not.
QJsonObject answerOf(ApiTab* tab) {
    return QJsonDocument::fromJson(control<ResultBox>(tab, "Text_Test")->toPlainText().toUtf8())
        .object();
}

void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The request-parameter table of a sandbox page, as the view shows it: the
// first table only (the pages have two), whole.
bool showsOnlyTheParameterTable(const QString& body, const QString& parameter) {
    // The style at the start and the closing tag at the end leave no room for other page content,
    // and the count of one rules out the second table. access_token is looked for besides the
    // parameter asked for, as both belong to the table.
    return body.startsWith(kStyle) && body.endsWith(QLatin1String("</table>")) &&
           body.count(QLatin1String("<table")) == 1 &&
           body.contains(QLatin1String("<td>access_token</td>")) &&
           body.contains(QLatin1String("<td>") + parameter + QLatin1String("</td>"));
}

}  // namespace

// Each test has its own harness and so its own window, catalogue and counters; none relies on what
// another left behind. Only the tests that need an accepted call, or the platform's own answer,
// authorize first.
class ApiEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void postThenGetThroughTheShippedCatalogue() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.authorize());
        const QByteArray shipped = shippedCatalogue();
        QVERIFY(!shipped.isEmpty());
        QVERIFY(h.writeCatalogue(shipped));
        const QStringList entries = h.load();
        // The shipped file may end in a terminator, which would leave an empty last part; skipping
        // empty parts makes the two lists comparable.
        QCOMPARE(entries, QString::fromUtf8(shipped).split('\n', Qt::SkipEmptyParts));
        ApiTab* tab = h.tab;

        // POST: t/add with a status typed as is, "&" and spaces included.
        const int add = rowOf(h, QStringLiteral("t/add"));
        QVERIFY(add >= 0);
        h.clickLine(add);
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:post"));
        QCOMPARE(control<QLabel>(tab, "label_ParamName_0")->text(), QStringLiteral("status"));
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(1)->text(),
                 QStringLiteral("pic_id"));
        // The page is fetched by the time the click returns, but the browser view takes the new
        // body later, hence the polling with a long limit.
        QTRY_VERIFY_WITH_TIMEOUT(showsOnlyTheParameterTable(h.web3Body(), "status"), 15000);
        QVERIFY(h.web3Body().contains(QLatin1String("<td>pic_id</td>")));
        // The page itself goes on with a second table, which the view leaves out.
        const QString page = QString::fromStdString(h.fetch("/wiki/t/add"));
        QVERIFY(page.contains(QStringLiteral("请求参数</span></h2>")));
        QVERIFY(page.count(QLatin1String("<table")) >= 2);
        // "&" separates the fields of a form and "%" starts an escape. Sent without encoding, the
        // text would be cut after "a" or misread at the end, so getting the same text back proves
        // the encoding.
        const QString status = QStringLiteral("来自接口演示 a&b 100%");
        typeInto(control<QLineEdit>(tab, "Text_ParamValue_0"), status);
        press(control<QPushButton>(tab, "Cmd_Test"));
        QVERIFY(h.messages().messages.isEmpty());
        const QJsonObject posted = answerOf(tab);
        QVERIFY2(posted.contains("id"),
                 qPrintable(control<ResultBox>(tab, "Text_Test")->toPlainText()));
        QCOMPARE(posted.value("text").toString(), status);
        // The id is taken as a string and typed into the next call unchanged, which ties the GET
        // below to this very post.
        const QString id = posted.value("idstr").toString();

        // GET: t/show of the status just posted.
        const int show = rowOf(h, QStringLiteral("t/show"));
        h.clickLine(show);
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:get"));
        // t/add had two rows and t/show has one, so the second row must be gone and not merely
        // left over.
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(showsOnlyTheParameterTable(h.web3Body(), "id"), 15000);
        QVERIFY(!h.web3Body().contains(QLatin1String("<td>status</td>")));
        typeInto(control<QLineEdit>(tab, "Text_ParamValue_0"), id);
        press(control<QPushButton>(tab, "Cmd_Test"));
        const QJsonObject shown = answerOf(tab);
        QCOMPARE(shown.value("idstr").toString(), id);
        QCOMPARE(shown.value("text").toString(), status);

        // After clearing the list, the last method is still called.
        press(control<QPushButton>(tab, "Cmd_Clear"));
        QCOMPARE(control<QListWidget>(tab, "List_API")->count(), 0);
        // Emptied first, so that the id found below can only come from the new call and not from
        // the answer already shown.
        control<ResultBox>(tab, "Text_Test")->clear();
        const int calls = h.apiCalls();
        press(control<QPushButton>(tab, "Cmd_Test"));
        QCOMPARE(h.apiCalls(), calls + 1);
        QCOMPARE(answerOf(tab).value("idstr").toString(), id);
        QVERIFY(h.messages().messages.isEmpty());
    }

    void pictureThroughPostmul() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.authorize());
        QVERIFY(h.writeCatalogue(shippedCatalogue()));
        QVERIFY(h.load().size() > 0);
        ApiTab* tab = h.tab;

        QImage image(37, 23, QImage::Format_RGB32);
        // A pattern in place of one colour makes the picture's bytes distinctive. The factors keep
        // each channel within 255: 36 x 7 = 252 and 22 x 11 = 242.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, 90));
        // The space and the Chinese letters in the name check that such a path survives from the
        // text field to the opened file.
        const QString picture = h.folder() + QStringLiteral("/图 片.png");
        QVERIFY(image.save(picture, "PNG"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The encoded file is read back because the comparison at the end is byte for byte with
        // what was saved, not pixel by pixel.
        const QByteArray bytes = file.readAll();

        const int row = rowOf(h, QStringLiteral("t/add_pic"));
        h.clickLine(row);
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(),
                 QStringLiteral("提交方式:postmul"));
        QTRY_VERIFY_WITH_TIMEOUT(showsOnlyTheParameterTable(h.web3Body(), "pic"), 15000);
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(1)->text(),
                 QStringLiteral("pic"));
        typeInto(control<QLineEdit>(tab, "Text_ParamValue_0"), QStringLiteral("带图 a&b"));
        // The value typed for "pic" is a path; with postmul the content of that file is what gets
        // uploaded.
        typeInto(controlFamily<QLineEdit>(tab, "Text_ParamValue").at(1), picture);
        press(control<QPushButton>(tab, "Cmd_Test"));
        QVERIFY(h.messages().messages.isEmpty());

        const QJsonObject answer = answerOf(tab);
        QCOMPARE(answer.value("text").toString(), QStringLiteral("带图 a&b"));
        const QString address = answer.value("original_pic").toString();
        QVERIFY2(address.startsWith(h.root() + QLatin1Char('/')),
                 qPrintable(control<ResultBox>(tab, "Text_Test")->toPlainText()));
        // The answer gives a full address. Cutting off the root leaves the path that fetch()
        // expects, which is why the address must first be shown to start with the root and a
        // slash.
        const std::string served = h.fetch(address.mid(h.root().size()).toStdString());
        QCOMPARE(QByteArray::fromStdString(served), bytes);
    }

    // The catalogue has one line that is sent and three that are refused before any request. The
    // call counter therefore reaches 1 with the first line and has to stay there to the end.
    void capitalMethodAndOthersNotSent() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.authorize());
        QVERIFY(
            h.writeCatalogue("大写|users/show|uid|GET|/wiki/users/show\n"
                             "不支持|users/show|uid|put|/wiki/users/show\n"
                             "重复|t/show|id=&id|get|/wiki/t/show\n"
                             "两个空名|t/show|=&|get|/wiki/t/show\n"));
        QCOMPARE(h.load().size(), 4);
        ApiTab* tab = h.tab;

        // Before any selection the button sends nothing and says why, as the help button does.
        control<ResultBox>(tab, "Text_Test")->setPlainText(QStringLiteral("before"));
        press(control<QPushButton>(tab, "Cmd_Test"));
        QCOMPARE(h.apiCalls(), 0);
        QCOMPARE(control<ResultBox>(tab, "Text_Test")->toPlainText(), QStringLiteral("before"));
        press(control<QPushButton>(tab, "Cmd_Help"));
        QCOMPARE(h.messages().messages.size(), 2);
        QCOMPARE(h.messages().messages.at(0).text, h.messages().messages.at(1).text);
        // Emptied so that the counts and positions below start again from zero.
        h.messages().messages.clear();

        h.clickLine(0);
        // The title shows the method as the catalogue spells it, while the comparison that picks
        // the kind of request ignores case.
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:GET"));
        typeInto(control<QLineEdit>(tab, "Text_ParamValue_0"), QStringLiteral("2"));
        press(control<QPushButton>(tab, "Cmd_Test"));
        QCOMPARE(h.requestsStartingWith("GET /2/users/show.json"), 1);
        // An error answer of the platform is shown as it came.
        QVERIFY2(
            control<ResultBox>(tab, "Text_Test")->toPlainText().contains(QLatin1String("error")),
            qPrintable(control<ResultBox>(tab, "Text_Test")->toPlainText()));

        control<ResultBox>(tab, "Text_Test")->setPlainText(QStringLiteral("kept"));
        h.clickLine(1);
        typeInto(control<QLineEdit>(tab, "Text_ParamValue_0"), QStringLiteral("2"));
        press(control<QPushButton>(tab, "Cmd_Test"));
        // Still the one call of the line before: "put" is refused with a message that quotes the
        // method, and the result box keeps its text.
        QCOMPARE(h.apiCalls(), 1);
        QCOMPARE(control<ResultBox>(tab, "Text_Test")->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(h.messages().messages.size(), 1);
        QVERIFY2(h.messages().messages.at(0).text.contains(QStringLiteral("“put”")),
                 qPrintable(h.messages().messages.at(0).text));

        struct Duplicate {
            int line;
            QString named;
        };
        // "id=&id" splits at "&" into "id=" and "id", two parameters of the same name once the "="
        // is dropped. "=&" gives two names that are both empty, and it is reported as an empty
        // name, not as a repeated one.
        for (const Duplicate& d : {Duplicate{2, "参数名重复：id"}, Duplicate{3, "参数名为空"}}) {
            h.messages().messages.clear();
            h.clickLine(d.line);
            press(control<QPushButton>(tab, "Cmd_Test"));
            QCOMPARE(h.apiCalls(), 1);
            QCOMPARE(control<ResultBox>(tab, "Text_Test")->toPlainText(), QStringLiteral("kept"));
            QCOMPARE(h.messages().messages.size(), 1);
            QVERIFY2(h.messages().messages.at(0).text.contains(d.named),
                     qPrintable(h.messages().messages.at(0).text));
        }
    }

    void anEmptyAnswerEmptiesTheResult() {
        LoopbackServer server;
        server.setReply("/2/t/empty.json", answers::canned(200, "application/json", ""));
        const int port = server.port();

        {
            // The harness lives in an inner block so that the window is gone before the server it
            // talks to is destroyed.
            ApiHarness h;
            QVERIFY(h.ready());
            QVERIFY(h.writeCatalogue("空|t/empty|x|get|/wiki/t/show\n"));
            QCOMPARE(h.load().size(), 1);
            // Only %1 is filled in here. {0} stays in the text as the place for the method's path,
            // so that t/empty is requested as /2/t/empty.json.
            h.form().quillo().c_baseUrl = QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(port);
            h.clickLine(0);
            // An old answer has to be there first; otherwise a box that was never updated would
            // pass as emptied.
            control<ResultBox>(h.tab, "Text_Test")->setPlainText(QStringLiteral("old answer"));
            press(control<QPushButton>(h.tab, "Cmd_Test"));
            QCOMPARE(control<ResultBox>(h.tab, "Text_Test")->toPlainText(), QString());
            QVERIFY(h.messages().messages.isEmpty());
        }
    }

    void documentationThatCannotBeFetched() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(
            h.writeCatalogue("甲|t/show|id=&x|get|/wiki/t/show\n"
                             "乙|t/add|status=&pic_id|post|/wiki/t/add\n"));
        QCOMPARE(h.load().size(), 2);
        ApiTab* tab = h.tab;
        // Shows a real table before the failure, so that the later check proves the old table was
        // replaced.
        h.clickLine(1);
        QTRY_VERIFY_WITH_TIMEOUT(showsOnlyTheParameterTable(h.web3Body(), "status"), 15000);

        const int port = LoopbackServer::closedPort();
        QVERIFY(port > 0);
        // Changes the documentation site alone. Nothing listens on this port, so the fetch fails
        // quickly instead of running into a time limit.
        tab->setDocSiteRoot(QStringLiteral("http://127.0.0.1:%1").arg(port));
        h.clickLine(0);
        // The panel is rebuilt for the new line all the same.
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 2);
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(1)->text(), QStringLiteral("x"));
        // One box tells why, and the view says so in one line instead of the old table.
        QCOMPARE(h.messages().messages.size(), 1);
        QCOMPARE(h.messages().messages.at(0).icon, MessageSink::Icon::Warning);
        QVERIFY2(h.messages().messages.at(0).text.contains(QLatin1String("127.0.0.1")),
                 qPrintable(h.messages().messages.at(0).text));
        QTRY_VERIFY_WITH_TIMEOUT(
            h.web3Body().startsWith(kStyle + QStringLiteral("<p>无法显示接口说明：")), 15000);
        const QString body = h.web3Body();
        QVERIFY(body.endsWith(QLatin1String("</p>")));
        QVERIFY(body.contains(QLatin1String("127.0.0.1")));
        QVERIFY(!body.contains(QLatin1String("<table")));
    }

    // A table whose cell refreshes the view to a page that never answers: the
    // view stays on the table, requests nothing, and the next selection shows
    // its own table.
    void aTableThatRefreshesElsewhereHoldsNothingBack() {
        LoopbackServer server;
        // Builds the smallest page the view can use: the parameter heading, followed by a table
        // with a single cell.
        const auto page = [](const std::string& cell) {
            return answers::canned(200, "text/html; charset=utf-8",
                                   "<html><body><h2><span>请求参数</span></h2><table><tr><td>" +
                                       cell + "</td></tr></table></body></html>");
        };
        server.setReply("/stall", answers::stall());
        server.setReply(
            "/doc/a",
            page("a<meta http-equiv='refresh' content='0;url=" + server.url("/stall") + "'>"));
        server.setReply("/doc/b", page("b"));
        const int port = server.port();
        // The comparison yields 0 or 1, so the sum is the number of requests for the page that
        // never answers.
        const auto stalled = [&] {
            int n = 0;
            for (const LoopbackServer::Request& r : server.requests()) n += r.path() == "/stall";
            return n;
        };

        {
            ApiHarness h;
            QVERIFY(h.ready());
            h.tab->setDocSiteRoot(QStringLiteral("http://127.0.0.1:%1").arg(port));
            QVERIFY(h.writeCatalogue("甲|t/a|x|get|/doc/a\n乙|t/b|y|get|/doc/b\n"));
            QCOMPARE(h.load().size(), 2);
            h.clickLine(0);
            // The refresh element has to be present in the view. Only then does the count of zero
            // below mean that the view did not follow it, and not that the element had been taken
            // out.
            QTRY_VERIFY_WITH_TIMEOUT(h.web3Body().contains(QLatin1String("<td>a<meta")), 15000);
            QTest::qWait(1000);  // a refresh of 0 s has long gone out by now
            QCOMPARE(stalled(), 0);
            QVERIFY(h.web3Body().contains(QLatin1String("<td>a<meta")));
            h.clickLine(1);
            // The whole body is compared, so nothing of the first page may remain. The tbody is
            // not in the page sent; the browser's HTML parser adds it.
            QTRY_COMPARE_WITH_TIMEOUT(
                h.web3Body(),
                kStyle + QStringLiteral("<table><tbody><tr><td>b</td></tr></tbody></table>"),
                15000);
            QVERIFY(h.messages().messages.isEmpty());
        }
    }

    void helpOpensThePageOfTheLastSelection() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue(shippedCatalogue()));
        QVERIFY(h.load().size() > 0);
        ApiTab* tab = h.tab;

        press(control<QPushButton>(tab, "Cmd_Help"));
        QVERIFY(h.browser().opened.isEmpty());
        QCOMPARE(h.messages().messages.size(), 1);
        QCOMPARE(h.messages().messages.at(0).text,
                 QStringLiteral("请先在API接口列表中选择一个接口。"));

        h.clickLine(rowOf(h, QStringLiteral("users/show")));
        // Clearing the list does not forget the selection: the address of the last line stays in
        // force, and each press opens it once more.
        press(control<QPushButton>(tab, "Cmd_Clear"));
        press(control<QPushButton>(tab, "Cmd_Help"));
        press(control<QPushButton>(tab, "Cmd_Help"));
        const QUrl page(h.root() + QStringLiteral("/wiki/users/show"));
        QCOMPARE(h.browser().opened, (QList<QUrl>{page, page}));
        // Still the one message from the press before any selection; the two presses that opened a
        // page added none.
        QCOMPARE(h.messages().messages.size(), 1);
    }
};

QUILLO_APP_TEST_MAIN(ApiEndToEndTest)
#include "tst_ApiEndToEnd.moc"
