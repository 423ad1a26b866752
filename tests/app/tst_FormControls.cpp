// Every designed control by name, kind, container and caption; the layout;
// the properties set at design time; the conversion panel; the status box limit.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/DesktopFonts.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "explorer/DocumentationCutout.h"
#include "explorer/Twips.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/Control.h"
#include "tests/support/WindowHarness.h"

namespace {

// Opens the main window once and checks it, test by test, against a table of expected controls and
// against the behaviour of its boxes, buttons, menus and web views. Table rows become data rows,
// whose names are looked up in the live widget tree and compared by class, parent, caption and
// place. All tests share the one window, and Qt Test runs them in the order they are declared. The
// table test expects every text box still empty, so it has to stay ahead of the tests that fill
// them.
struct ControlRow {
    const char* name;
    const char* kind;       // the widget class the control must be
    const char* container;  // "tab0".."tab2" or a control's name
    const char* caption;    // nullptr: the control has no caption
};

// The designed control table.
const ControlRow kControls[] = {
    {"Frame1", "QGroupBox", "tab0", "发Quillo"},
    {"Text_C", "QPlainTextEdit", "Frame1", nullptr},
    {"Label_remind", "QLabel", "Frame1", "还可以输入{0}字"},
    {"Check_pic", "QCheckBox", "Frame1", "配图"},
    {"Cmd_Publish", "QPushButton", "Frame1", "发布"},
    {"Web", "QWebEngineView", "Frame1", nullptr},
    {"Label6", "QLabel", "Frame1", "图片"},
    {"Text_PicLocation", "QLineEdit", "Frame1", nullptr},
    {"Cmd_Sel", "QPushButton", "Frame1", "..."},
    {"Label7", "QLabel", "Frame1", "类型"},
    {"Text_PicType", "QLineEdit", "Frame1", nullptr},
    {"Frame3", "QGroupBox", "tab0", "结果"},
    {"Text_R", "ResultBox", "Frame3", nullptr},
    {"Frame8", "QGroupBox", "tab1", "初始APPKEY"},
    {"Label4", "QLabel", "Frame8", "APPKEY"},
    {"Txt_AppKey", "QLineEdit", "Frame8", nullptr},
    {"Label5", "QLabel", "Frame8", "AppSecret"},
    {"Txt_AppSecret", "QLineEdit", "Frame8", nullptr},
    {"Cmd_SaveAppkey", "QPushButton", "Frame8", "保存"},
    {"Text_Log", "ResultBox", "tab1", nullptr},
    {"Frame9", "QGroupBox", "tab1", "登录"},
    {"Text_Location", "QLineEdit", "Frame9", nullptr},
    {"Web2", "QWebEngineView", "Frame9", nullptr},
    {"Cmd_Login", "QPushButton", "tab1", "登录"},
    {"Cmd_GetAccess_token", "QPushButton", "tab1", "授权"},
    {"Cmd_RefreshToken", "QPushButton", "tab1", "刷新授权"},
    {"Frame2", "QGroupBox", "tab2", "API接口"},
    {"List_API", "QListWidget", "Frame2", nullptr},
    {"Cmd_LoadAPI", "QPushButton", "Frame2", "载入API接口"},
    {"Cmd_Clear", "QPushButton", "Frame2", "清除"},
    {"Frame4", "QGroupBox", "Frame2", "UTF-8转化"},
    {"Label2", "QLabel", "Frame4", "原"},
    {"Text_utf8", "LongLineEdit", "Frame4", nullptr},
    {"Label3", "QLabel", "Frame4", "转"},
    {"Text_utf8encode", "LongLineEdit", "Frame4", nullptr},
    {"Cmd_utf8Encode", "QPushButton", "Frame4", "转换"},
    {"Cmd_utf8Decode", "QPushButton", "Frame4", "反转"},
    {"Frame_param", "QGroupBox", "tab2", "参数"},
    {"label_ParamName_0", "QLabel", "Frame_param", "参数名"},
    {"Text_ParamValue_0", "QLineEdit", "Frame_param", nullptr},
    {"Frame6", "QGroupBox", "tab2", "参数说明"},
    {"Web3", "QWebEngineView", "Frame6", nullptr},
    {"Cmd_Test", "QPushButton", "tab2", "测试结果"},
    {"Cmd_Help", "QPushButton", "tab2", "官方对该接口说明"},
    {"Frame5", "QGroupBox", "tab2", "结果"},
    {"Text_Test", "ResultBox", "Frame5", nullptr},
};

// The QAbstractButton case covers push buttons and check boxes alike. Other classes give a null
// string, so the table must carry captions only for the kinds handled here.
QString captionOf(const QWidget* w) {
    if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    return QString();
}

// A list answers with its item count, so an empty one reads "0" rather than an empty string. A
// widget of no class named here, such as a web view, gives an empty string, so the emptiness check
// says nothing about its content.
QString textOf(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return edit->toPlainText();
    if (auto* box = qobject_cast<const LongTextView*>(w)) return box->wholeText();
    if (auto* list = qobject_cast<const QListWidget*>(w)) return QString::number(list->count());
    return QString();
}

// Horizontal values use the widget's horizontal DPI and vertical ones its vertical DPI. A twip is
// 1/1440 inch, so 1440 twips come to 96 pixels at 96 DPI. Left, top, width and height are
// converted one by one, not as edges, so expected rectangles must be given the same way.
QRect twips(const QWidget* w, float left, float top, float width, float height) {
    const qreal dx = w->logicalDpiX(), dy = w->logicalDpiY();
    return QRect(Twips::toPixels(left, dx), Twips::toPixels(top, dy), Twips::toPixels(width, dx),
                 Twips::toPixels(height, dy));
}

}  // namespace

class FormControlsTest : public QObject {
    Q_OBJECT

    WindowHarness h;
    // Null until initTestCase() has run; set from the window that the harness opens.
    Form_Quillo* form = nullptr;

    // "tab1" gives page 1 of the tab widget, from the digits after the third character. Any other
    // name is searched for in the whole window, and null comes back when it is not found. The
    // prefix test is case-sensitive, so a control name must not begin with a lower-case "tab".
    QWidget* container(const QString& name) const {
        if (name.startsWith(QLatin1String("tab"))) return form->SSTab1->widget(name.mid(3).toInt());
        return form->findChild<QWidget*>(name);
    }

private slots:
    void initTestCase() {
        form = &h.open();
        form->show();
        QVERIFY2(waitUntilShown(form), "the window on screen");
    }

    void tabsInOrder() {
        const QStringList captions = {"发Quillo", "演示授权过程", "演示API接口"};
        QCOMPARE(form->SSTab1->objectName(), QStringLiteral("SSTab1"));
        QCOMPARE(form->SSTab1->count(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(form->SSTab1->tabText(i), captions[i]);
        // The casts give both sides of the comparison the same pointer type, which QCOMPARE needs.
        QCOMPARE(form->SSTab1->widget(0), static_cast<QWidget*>(form->publishTab));
        QCOMPARE(form->SSTab1->widget(1), static_cast<QWidget*>(form->authTab));
        QCOMPARE(form->SSTab1->widget(2), static_cast<QWidget*>(form->apiTab));
        // Only the size is compared, so the zero left and top do not matter. At 96 DPI it comes to
        // 1025 by 673 pixels.
        QCOMPARE(form->SSTab1->size(), twips(form->SSTab1, 0, 0, 15375, 10095).size());
    }

    void everyControlOfTheTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("containerName");
        QTest::addColumn<QString>("caption");
        // Kept apart from the caption because a null caption is passed on as an empty string,
        // which alone could not tell "no caption" from "an empty one".
        QTest::addColumn<bool>("hasCaption");
        for (const ControlRow& row : kControls)
            QTest::newRow(row.name)
                << QString::fromLatin1(row.name) << QString::fromLatin1(row.kind)
                << QString::fromLatin1(row.container)
                << QString::fromUtf8(row.caption ? row.caption : "") << (row.caption != nullptr);
    }

    void everyControlOfTheTable() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, containerName);
        QFETCH(QString, caption);
        QFETCH(bool, hasCaption);

        // The search is recursive over the whole window, so a second control with the same name
        // fails here as surely as a missing one.
        const QList<QWidget*> found = form->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QWidget* w = found.first();
        // The check follows the class chain by name, so a subclass passes for its base: Text_C is
        // a LimitedPlainTextEdit but is listed as QPlainTextEdit. On failure the actual class is
        // printed.
        QVERIFY2(w->inherits(kind.toLatin1().constData()), w->metaObject()->className());
        QWidget* parent = container(containerName);
        QVERIFY(parent);
        // The direct parent is required, not just an ancestor, because the geometry checks below
        // work in the parent's coordinates.
        QCOMPARE(w->parentWidget(), parent);
        if (hasCaption) QCOMPARE(captionOf(w), caption);
        // Every text box starts empty, every list too.
        if (!hasCaption)
            QCOMPARE(textOf(w),
                     QString::fromLatin1(kind == QLatin1String("QListWidget") ? "0" : ""));

        // Inside its container, and over no other control of the table there.
        // A tab's page takes its size only when shown.
        for (int i = 0; i < form->SSTab1->count(); ++i)
            if (form->SSTab1->widget(i)->isAncestorOf(w)) form->SSTab1->setCurrentIndex(i);
        // geometry() is relative to the parent, whose rect() starts at 0,0, so the two can be
        // compared directly. A control that touches the edge from inside still passes.
        QVERIFY2(parent->rect().contains(w->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                .arg(name)
                                .arg(w->x())
                                .arg(w->y())
                                .arg(w->width())
                                .arg(w->height())
                                .arg(parent->width())
                                .arg(parent->height())));
        for (const ControlRow& other : kControls) {
            QWidget* o = form->findChild<QWidget*>(QString::fromLatin1(other.name));
            // Controls with another parent are skipped because their coordinates have another
            // origin, and a frame would otherwise be weighed against its own children. Neighbours
            // that merely adjoin share no pixel and do not count as intersecting.
            if (o == w || o->parentWidget() != parent) continue;
            QVERIFY2(!w->geometry().intersects(o->geometry()),
                     qPrintable(name + QStringLiteral(" overlaps ") + other.name));
        }
    }

    void theDocumentationViewReadsInTheDesktopsSansSerifChineseFace() {
        const QString family = control<BrowserControl>(form->apiTab, "Web3")
                                   ->settings()
                                   ->fontFamily(QWebEngineSettings::StandardFont);
        QCOMPARE(family, DesktopFonts::sansSerifCjkFamily());
        QCOMPARE(control<BrowserControl>(form->apiTab, "Web3")
                     ->settings()
                     ->fontFamily(QWebEngineSettings::SansSerifFont),
                 family);
        // Agreement with DesktopFonts would not by itself show that the face suits the text, so
        // the font database is asked whether it covers Simplified Chinese and, next, that it is
        // not fixed-pitch.
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese),
                 qPrintable(family));
        QVERIFY2(!QFontDatabase::isFixedPitch(family), qPrintable(family));
    }

    // A documentation table as the platform's pages have it: a Chinese
    // heading over short Latin words, beside a long explanation.
    void theDocumentationTablesHeadingsStayOnOneLine() {
        BrowserControl* view = control<BrowserControl>(form->apiTab, "Web3");
        // Eight repeats make the last column wide enough to squeeze the others, which is the
        // condition under which a short Chinese heading would wrap, since Chinese text may break
        // between any two characters.
        QString longText;
        for (int i = 0; i < 8; ++i)
            longText += QStringLiteral("令牌接口发给的访问令牌；放在查询串或表单中。");
        const QString fragment =
            DocumentationCutout::StylePrefix.toString() +
            QStringLiteral(
                "<table border=\"1\"><tr><th>名称</th><th>必填</th><th>类型</th>"
                "<th>含义</th></tr><tr><td>access_token</td><td>true</td>"
                "<td>string</td><td>%1</td></tr></table>")
                .arg(longText);
        view->replaceBodyHtml(fragment);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Four headings in the document show that the new body has arrived; until then the
                // queries below would read the old page or index a missing heading.
                return evaluate(view, QStringLiteral("document.querySelectorAll('th').length"))
                           .toInt() == 4;
            },
            10000));
        // The style that keeps them whole is the view's, whatever document it shows
        // (it joins once the document is ready).
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("getComputedStyle(document.querySelectorAll('th')[1])"
                                          ".whiteSpace"))
                .toString(),
            QStringLiteral("nowrap"), 10000);
        // One line box for the heading's text: it was not broken in two.
        const QVariant lines = evaluate(
            view, QStringLiteral("(function () { var r = document.createRange();"
                                 " r.selectNodeContents(document.querySelectorAll('th')[1]);"
                                 " return r.getClientRects().length; })()"));
        QCOMPARE(lines.toInt(), 1);
        // The fragment itself is shown as given.
        QVERIFY(evaluate(view, QStringLiteral("document.body.innerHTML"))
                    .toString()
                    .contains(QStringLiteral("<th>必填</th>")));
        // Back to the view as it starts, for the tests after this one.
        QSignalSpy complete(view, &BrowserControl::documentComplete);
        // browsersAtStartUp() expects this view at about:blank, and it runs later on the same
        // window. Waiting for the load to complete keeps this navigation from overlapping the next
        // test.
        view->navigate(QStringLiteral("about:blank"));
        QVERIFY(complete.wait(15000));
    }

    // Each input is heard by the label beside it (or what it holds), never by
    // the caption of the frame around it; the captions stay as designed.
    void screenReadersHearEveryInputByItsOwnName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("heard");
        // The first string is a control name and the second the expected spoken name. The Chinese
        // names need the UTF-8 conversion below, while control names are plain ASCII.
        const char* rows[][2] = {
            {"Text_C", "Quillo内容"},
            {"Text_PicLocation", "图片"},
            {"Text_PicType", "类型"},
            {"Web", "图片预览"},
            {"Text_R", "发布结果"},
            {"Txt_AppKey", "APPKEY"},
            {"Txt_AppSecret", "AppSecret"},
            {"Text_Log", "授权结果"},
            {"Text_Location", "登录页地址"},
            {"Web2", "登录页"},
            {"List_API", "API接口列表"},
            {"Frame4", "UTF-8转化"},
            {"Text_utf8", "原"},
            {"Text_utf8encode", "转"},
            {"Text_ParamValue_0", "参数名"},
            {"Web3", "参数说明"},
            {"Text_Test", "测试结果"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
    }

    void screenReadersHearEveryInputByItsOwnName() {
        QFETCH(QString, name);
        QFETCH(QString, heard);
        QWidget* w = form->findChild<QWidget*>(name);
        QVERIFY(w);
        // The accessibility interface is asked instead of accessibleName(), because Qt also
        // derives a name from a buddy label, or from the title of the enclosing group box. That
        // last fallback is the one an input must not end up with.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), heard);
    }

    void designedPlacesOfTheParameterPanel() {
        ApiTab* api = form->apiTab;
        // At 96 DPI these twips come to a frame at 432,28 of 585 by 153 pixels. The label and the
        // box below are placed relative to this frame, not to the tab.
        QCOMPARE(control<QGroupBox>(api, "Frame_param")->geometry(),
                 twips(api, 6480, 420, 8775, 2295));
        QCOMPARE(control<QLabel>(api, "label_ParamName_0")->geometry(),
                 twips(api, 240, 240, 855, 255));
        QCOMPARE(control<QLineEdit>(api, "Text_ParamValue_0")->geometry(),
                 twips(api, 1200, 240, 1575, 270));
        // The family holds exactly the control with index 0, so an extra parameter row already
        // present at this point would fail the comparison.
        QCOMPARE(controlFamily<QLabel>(api, "label_ParamName"),
                 QList<QLabel*>{control<QLabel>(api, "label_ParamName_0")});
        QCOMPARE(controlFamily<QLineEdit>(api, "Text_ParamValue"),
                 QList<QLineEdit*>{control<QLineEdit>(api, "Text_ParamValue_0")});
        // A control without the property returns an invalid QVariant, which does not equal 0, so
        // this also proves that the index was set.
        QCOMPARE(control<QLabel>(api, "label_ParamName_0")->property("index"), QVariant(0));
        QCOMPARE(control<QLineEdit>(api, "Text_ParamValue_0")->property("index"), QVariant(0));
    }

    void designTimeProperties() {
        QCOMPARE(control<QLineEdit>(form->authTab, "Txt_AppSecret")->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(control<QLineEdit>(form->authTab, "Txt_AppKey")->echoMode(), QLineEdit::Normal);
        QVERIFY(control<QCheckBox>(form->publishTab, "Check_pic")->isChecked());
        QCOMPARE(control<QLabel>(form->publishTab, "Label_remind")->text(),
                 QStringLiteral("还可以输入{0}字"));
        // The shared base class lets both boxes go through one loop; the scroll bar policies
        // belong to QAbstractScrollArea.
        for (QAbstractScrollArea* both : {control<ResultBox>(form->publishTab, "Text_R"),
                                          control<ResultBox>(form->apiTab, "Text_Test")}) {
            QCOMPARE(both->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(both->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        QCOMPARE(control<ResultBox>(form->authTab, "Text_Log")->horizontalScrollBarPolicy(),
                 Qt::ScrollBarAlwaysOff);
        QCOMPARE(control<ResultBox>(form->authTab, "Text_Log")->verticalScrollBarPolicy(),
                 Qt::ScrollBarAlwaysOff);
    }

    void browsersAtStartUp() {
        BrowserControl* web = control<BrowserControl>(form->publishTab, "Web");
        BrowserControl* web2 = control<BrowserControl>(form->authTab, "Web2");
        BrowserControl* web3 = control<BrowserControl>(form->apiTab, "Web3");
        // Loading is asynchronous, so the address is polled for up to 15 seconds. Web2 is compared
        // at once below, since it has no navigation to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(web->currentAddress(), QStringLiteral("about:blank"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(web3->currentAddress(), QStringLiteral("about:blank"), 15000);
        QCOMPARE(web2->currentAddress(), QString());  // not navigated until the login
        // Scripts are off in the preview and documentation views and on in the login view. The
        // settings are read from each page, so one view's choice must not spill over to the
        // others.
        QVERIFY(!web3->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(!web->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(web2->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
        // All three views must use the very same profile object, so cookies set in the login view
        // are shared with the others. Being off the record, the profile keeps its cookies and
        // cache in memory and not on disk.
        QWebEngineProfile* profile = web->page()->profile();
        QVERIFY(profile->isOffTheRecord());
        QCOMPARE(web2->page()->profile(), profile);
        QCOMPARE(web3->page()->profile(), profile);
    }

    // Encoding turns each UTF-8 byte of a non-ASCII character into %XX: 你 is E4 BD A0 and becomes
    // %E4%BD%A0. ASCII passes through untouched, even space, & and %, so the result is not a
    // complete URL encoding. Decoding joins the bytes again, as C3 A9 gives é. The long row yields
    // 5000 × 9 = 45000 characters, beyond QLineEdit's default limit of 32767.
    void conversionButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("encode") << "Cmd_utf8Encode" << QStringLiteral("你好abc")
                                << QStringLiteral("%E4%BD%A0%E5%A5%BDabc");
        QTest::newRow("encode keeps ascii")
            << "Cmd_utf8Encode" << QStringLiteral("a b&c=d%e") << QStringLiteral("a b&c=d%e");
        QTest::newRow("decode") << "Cmd_utf8Decode" << QStringLiteral("abc%C3%A9def")
                                << QStringLiteral("abcédef");
        QTest::newRow("decode three bytes")
            << "Cmd_utf8Decode" << QStringLiteral("%E4%BD%A0%E5%A5%BDabc")
            << QStringLiteral("你好abc");
        QTest::newRow("encode empty") << "Cmd_utf8Encode" << QString() << QString();
        // Nine characters out for each one in: more than a plain box holds.
        QTest::newRow("encode long") << "Cmd_utf8Encode" << QString(5000, QChar(0x4E2D))
                                     << QStringLiteral("%E4%B8%AD").repeated(5000);
    }

    void conversionButtons() {
        QFETCH(QString, button);
        QFETCH(QString, input);
        QFETCH(QString, output);
        ApiTab* api = form->apiTab;
        control<LongLineEdit>(api, "Text_utf8")->setText(input);
        // The stale text makes a button that writes nothing fail, above all in the row whose
        // expected output is empty.
        control<LongLineEdit>(api, "Text_utf8encode")->setText(QStringLiteral("old result"));
        QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(control<LongLineEdit>(api, "Text_utf8encode")->text(), output);
        QCOMPARE(control<LongLineEdit>(api, "Text_utf8")->text(),
                 input);  // the upper box is only read
    }

    // Tab and Shift+Tab leave every multi-line box with its text as it was;
    // Ctrl+Tab types the tab in a box that takes text, within its limit.
    void tabLeavesMultiLineBoxes_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("box");
        // The result boxes are long-text views: LongTextTest walks Tab through them.
        QTest::newRow("status") << 0 << QStringLiteral("Text_C");
    }

    void tabLeavesMultiLineBoxes() {
        QFETCH(int, tab);
        QFETCH(QString, box);
        // A widget on a hidden page cannot take the focus, so its tab is brought to the front
        // first, and the window is made active for the same reason.
        form->SSTab1->setCurrentIndex(tab);
        QApplication::setActiveWindow(form);
        auto* edit = form->findChild<QPlainTextEdit*>(box);
        QVERIFY(edit);
        // Known text shows any stray tab or lost character after the key presses. The cursor goes
        // to the end, so that a typed tab would land after "ab".
        edit->setPlainText(QStringLiteral("ab"));
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 10000);
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY2(!edit->hasFocus(), "Tab kept the focus");
        // The key goes to whichever widget Tab moved to, so the step back starts from the real
        // next stop in the focus chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(edit->hasFocus(), "Shift+Tab back into the box", 10000);
        QCOMPARE(edit->toPlainText(), QStringLiteral("ab"));

        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(edit->hasFocus());
        // Ctrl+Tab must keep the focus in either case, but only a writable box gains the tab
        // character.
        QCOMPARE(edit->toPlainText(),
                 edit->isReadOnly() ? QStringLiteral("ab") : QStringLiteral("ab\t"));
        // Filled to maxLength(), the box has no room left, so Ctrl+Tab must leave the text exactly
        // as it was. Without this branch a tab inserted past the limit would go unnoticed.
        if (auto* limited = qobject_cast<LimitedPlainTextEdit*>(edit)) {
            limited->setPlainText(QString(limited->maxLength(), QLatin1Char('x')));
            limited->moveCursor(QTextCursor::End);
            QTest::keyClick(limited, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(limited->toPlainText(), QString(limited->maxLength(), QLatin1Char('x')));
        }
        // Leaves the shared box empty again for the tests that follow.
        edit->clear();
    }

    // The menus as a keyboard user meets them: an access letter on every
    // item, Ctrl+Q, the main action's key named as its buttons' tooltips name
    // it, and 关于 telling the version.
    void menusForTheKeyboard() {
        QMenuBar* bar = form->menuBar();
        int items = 0;
        // Both patterns want the access key at the very end of the caption, as one capital letter
        // in the form "(&X)". For items the part after a tab is cut off first, because it is a key
        // hint and would hide the ending.
        for (QAction* menu : bar->actions()) {
            QVERIFY2(
                QRegularExpression(QStringLiteral("\\(&[A-Z]\\)$")).match(menu->text()).hasMatch(),
                qPrintable(menu->text()));
            // Every action here needs a caption that matches, so a separator, which has no text,
            // would fail as well. Adding one to a menu means skipping it in this loop.
            for (QAction* item : menu->menu()->actions()) {
                const QString caption = item->text().section(u'\t', 0, 0);
                QVERIFY2(
                    QRegularExpression(QStringLiteral("\\(&[A-Z]\\)$")).match(caption).hasMatch(),
                    qPrintable(item->text()));
                ++items;
            }
        }
        // Guards against a loop that passes because the menus were empty.
        QVERIFY(items >= 6);
        auto* quit = form->findChild<QAction*>(QStringLiteral("Act_Quit"));
        QVERIFY(quit);
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        auto* run = form->findChild<QAction*>(QStringLiteral("Act_MainAction"));
        QVERIFY(run);
        // The hint is the part of the menu text after the tab character. It is then looked for in
        // the button tooltips between full-width parentheses, so menu and tooltips must change
        // together.
        const QString key = run->text().section(u'\t', 1);
        QCOMPARE(key, QStringLiteral("Ctrl+Enter"));
        for (QPushButton* button : {control<QPushButton>(form->publishTab, "Cmd_Publish"),
                                    control<QPushButton>(form->apiTab, "Cmd_Test")})
            QVERIFY2(button->toolTip().contains(u'（' + key + u'）'),
                     qPrintable(button->toolTip()));

        auto* about = form->findChild<QAction*>(QStringLiteral("Act_About"));
        QVERIFY(about);
        // The harness records messages in a list that earlier tests may already have added to, so
        // the growth by one is checked and not the total. The count is read straight after
        // trigger(), so the message has to be recorded synchronously.
        const qsizetype before = h.messages.messages.size();
        about->trigger();
        QCOMPARE(h.messages.messages.size(), before + 1);
        QVERIFY2(h.messages.messages.last().text.contains(QStringLiteral("版本 ") +
                                                          QStringLiteral(QUILLO_VERSION)),
                 qPrintable(h.messages.messages.last().text));
    }

    // Takes the box through each way text can enter it: typing, replacing a selection, pasting, an
    // input method and setPlainText(). The limit must hold for each of them.
    void statusBoxTakesAtMost139Characters() {
        LimitedPlainTextEdit* box = control<LimitedPlainTextEdit>(form->publishTab, "Text_C");
        QCOMPARE(box->maxLength(), 139);
        box->clear();
        box->setFocus();

        // Of 150 typed characters the last 11 are dropped, and those already in the box stay.
        QTest::keyClicks(box, QString(150, QLatin1Char('a')));
        QCOMPARE(box->toPlainText(), QString(139, QLatin1Char('a')));
        QTest::keyClick(box, Qt::Key_Z);
        // A line break takes up a character too, so a full box must refuse Return just as it
        // refuses a letter.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->toPlainText(), QString(139, QLatin1Char('a')));

        // Typing over a selection needs room only for what replaces it.
        box->selectAll();
        // The 139 selected characters are removed by the typing, so the room is counted without
        // them. Counting the full text would refuse the key and leave the box unable to be
        // overwritten.
        QTest::keyClicks(box, QStringLiteral("q"));
        QCOMPARE(box->toPlainText(), QStringLiteral("q"));

        // A paste keeps the part of its text that fits, where the cursor is.
        box->setPlainText(QStringLiteral("hello"));
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(0);
        box->setTextCursor(cursor);
        QApplication::clipboard()->setText(QString(200, QLatin1Char('x')));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // "hello" takes 5 of the 139 places, so 134 of the 200 pasted characters go in, ahead of
        // the existing text and without pushing any of it out.
        QCOMPARE(box->toPlainText(), QString(134, QLatin1Char('x')) + QStringLiteral("hello"));
        // The cursor must end after the part that was inserted, not after the 200 characters that
        // were offered.
        QCOMPARE(box->textCursor().position(), 134);

        // An input method's commit is cut the same way.
        box->setPlainText(QString(136, QLatin1Char('b')));
        box->moveCursor(QTextCursor::End);
        // An input method's text arrives as an event of its own and not as key presses, so a limit
        // kept only in key handling would miss it. With 136 characters present there is room for 3
        // of the 7 committed.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文输入法提交"));
        QApplication::sendEvent(box, &commit);
        QCOMPARE(box->toPlainText(), QString(136, QLatin1Char('b')) + QStringLiteral("中文输"));

        // Text set by the program is held to the limit as well.
        box->setPlainText(QString(200, QLatin1Char('c')));
        QCOMPARE(box->toPlainText(), QString(139, QLatin1Char('c')));
    }
};

QUILLO_APP_TEST_MAIN(FormControlsTest)
#include "tst_FormControls.moc"
