// Answers of every size and shape in the result boxes and the conversion
// boxes: what is shown, what the handlers and the clipboard get, saving the
// whole text, and an answer that never ends.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <string>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/PublishTab.h"
#include "client/clsQuillo.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"
#include "text/Module_utf8.h"

namespace {

// Opens the widget's context menu and hands it to check while it is shown.
void withContextMenu(QWidget* target, const std::function<void(QMenu*)>& check) {
    // The zero timer is queued before the event is sent, since sendEvent comes back only after the
    // menu has closed. The timer fires inside the menu's own event loop, and seen records that it
    // found an open menu.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        seen = true;
        check(menu);
        // Closing the menu ends its event loop and lets sendEvent return. A QVERIFY that fails
        // inside check returns from that lambda alone, so this line still runs.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    // Without this, a box that opens no menu would skip check silently and the test would pass. A
    // failure is recorded, but it returns from this helper and not from the calling test.
    QVERIFY(seen);
}

// Looks the action up by object name, not by its shown text, so the callers can check the wording
// separately. The result is null when the menu has no such action.
QAction* actionNamed(QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

// The marker text for a file that cannot be opened keeps a missing file from comparing equal to an
// expected empty one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// One window is opened in initTestCase and shared by the test slots, which Qt Test runs in the
// order they are declared. Box contents, clipboard, current tab and recorded messages carry over
// from one slot to the next, so each slot sets the text it works on before checking it.
class BigAnswersTest : public QObject {
    Q_OBJECT

    WindowHarness h;
    // Set in initTestCase and owned by the harness h; the tests use it without a null check.
    Form_Quillo* form = nullptr;
    // Receives the saved files and is deleted with its contents when the test object is destroyed.
    QTemporaryDir out;

    // Searches the whole window, so the box is found whichever tab is in front. Null when no
    // ResultBox has that name, which a LongLineEdit such as Text_utf8 would also give.
    ResultBox* box(const QString& name) const { return form->findChild<ResultBox*>(name); }

    // The long-text box of that name, its tab brought forward.
    LongTextView* boxInView(const char* name) {
        // A widget on a hidden tab page cannot take the keyboard focus, so the page that contains
        // the box is made current first. The test of found in the loop condition keeps a null box
        // away from isAncestorOf; the caller then gets the null and reports the name.
        auto* found = form->findChild<LongTextView*>(QString::fromLatin1(name));
        for (int i = 0; found && i < form->SSTab1->count(); ++i)
            if (form->SSTab1->widget(i)->isAncestorOf(found)) form->SSTab1->setCurrentIndex(i);
        return found;
    }

private slots:
    void initTestCase() {
        // The order matters: a window has to be on screen before it can become active, and a
        // widget has focus only in the active window. The keyboard tests that follow rely on both.
        form = &h.open();
        form->show();
        QVERIFY2(waitUntilShown(form), "the window on screen");
        form->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(form, kWindowWaitMs), "the window active");
        QVERIFY(out.isValid());
    }

    // Every shape of answer is kept and shown exactly, and the box stays editable.
    void resultBoxesKeepEveryShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        // The rows differ in what is large: 2,000 short lines, one line of 300,029 characters,
        // 250,000 lines, and a single line of 6,000,000 characters (2 x 3,000,000).
        const QString ordinary =
            QStringLiteral("{\"id\":1,\"text\":\"你好 café\"}\n").repeated(2000);
        const QString token = QStringLiteral("{\"access_token\":\"T\",\"pad\":\"") +
                              QString(300'000, 'x') + QStringLiteral("\"}");
        const QString manyLines = QStringLiteral("{\"line\":\"状态\"}\r\n").repeated(250'000);
        const QString hugeLine = QStringLiteral("中a").repeated(3'000'000);
        // Holds the characters that a QTextDocument would not give back unchanged: its plain text
        // turns U+2028 and U+2029 into newlines and a no-break space into a plain space.
        const QString mixed = QStringLiteral("a\rb\u2029c\u2028d\u00A0e\r\n");
        // Three boxes by five shapes make 15 rows; the box name in the row title tells which one
        // failed.
        for (const char* name : {"Text_R", "Text_Log", "Text_Test"}) {
            QTest::addRow("%s ordinary", name) << name << ordinary;
            QTest::addRow("%s one long line", name) << name << token;
            QTest::addRow("%s many lines", name) << name << manyLines;
            QTest::addRow("%s one huge line", name) << name << hugeLine;
            QTest::addRow("%s every line end", name) << name << mixed;
        }
    }

    void resultBoxesKeepEveryShape() {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        ResultBox* b = box(name);
        QVERIFY(b);
        b->setPlainText(answer);
        // Runs the pending events, repaints included, before reading back, so the text is checked
        // after the box has had the chance to process it.
        QApplication::processEvents();
        // QVERIFY on == instead of QCOMPARE, so that a mismatch does not format two strings of
        // millions of characters. The other long comparisons in this class do the same.
        QVERIFY(b->toPlainText() == answer);
        QVERIFY(!b->isReadOnly());
        b->clear();
        QCOMPARE(b->toPlainText(), QString());
    }

    void pastingALongTextIntoAResultBox() {
        ResultBox* b = box("Text_Test");
        form->SSTab1->setCurrentWidget(form->apiTab);
        b->setPlainText(QStringLiteral("[]"));
        b->setFocus();
        // With -1 as the first argument there is no selection, just a cursor at the second. Here
        // that is position 1, between the brackets, so the paste must give "[" + clip + "]".
        b->select(-1, 1);
        const QString clip =
            QStringLiteral("{\"k\":\"") + QString(50'000, 'v') + QStringLiteral("\"}");
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(b->toPlainText() == QStringLiteral("[") + clip + QStringLiteral("]"));
        // A single undo has to take back the whole paste of 50,008 characters, not a part of it.
        QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b->toPlainText(), QStringLiteral("[]"));
    }

    // A 2 MB answer with every kind of line end and space: copied whole and in
    // parts, by keys and by mouse, it gives back exactly its characters.
    void copyGivesExactlyTheCharactersSelected() {
        ResultBox* b = box("Text_Test");
        form->SSTab1->setCurrentWidget(form->apiTab);
        // One unit is 45 characters: the no-break space is at 7, CRLF at 11 and 12, the lone CR at
        // 17, U+2028 at 26, U+2029 at 35 and the final newline at 44. The ranges below are built
        // from these positions.
        const QString unit = QStringLiteral(
            "{\"a\":\"x\u00A0y\"}\r\n"
            "line\rafter CR\u2028after LS\u2029after PS\n");
        // Division rounds down, so one more unit is added: 2,000,000 / 45 is 44,444, and 44,445
        // units give 2,000,025 characters.
        QString answer = unit.repeated(2'000'000 / unit.size() + 1);
        QVERIFY(answer.size() > 2'000'000);
        b->setPlainText(answer);
        b->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text() == answer);

        // The search starts at the first newline, position 12, to step over the CR of the CRLF at
        // 11, and so finds 17.
        const qsizetype cr = unit.indexOf(u'\r', unit.indexOf(u'\n'));  // the lone CR
        // Each entry pairs the keys that make a selection with the range of answer it must cover;
        // from is included, to is not. The lambdas capture by reference and run in the loop below
        // while those locals are alive.
        const struct {
            const char* what;
            std::function<void()> keys;
            qsizetype from, to;
        } parts[] = {
            {"the first line, with its CRLF",
             [&] {
                 // Shift+Down from the top reaches the start of the second line, so the selection
                 // is 0 to 13 and takes in both characters of the CRLF.
                 QTest::keyClick(b, Qt::Key_Home, Qt::ControlModifier);
                 QTest::keyClick(b, Qt::Key_Down, Qt::ShiftModifier);
             },
             0, unit.indexOf(u'\n') + 1},
            {"from the lone CR's line to after U+2028",
             [&] {
                 // The cursor starts at 13. The first Down stops after the lone CR at 18, the
                 // second after U+2028 at 27, which shows that each of the two ends a line.
                 b->select(-1, unit.indexOf(u'\n') + 1);
                 for (int i = 0; i < 2; ++i) QTest::keyClick(b, Qt::Key_Down, Qt::ShiftModifier);
             },
             unit.indexOf(u'\n') + 1, unit.indexOf(QChar(0x2028)) + 1},
            {"the no-break space and its neighbours",
             [&] {
                 // Three steps to the right from 6 cover x, the no-break space and y, so the space
                 // must be copied as U+00A0 and not as an ordinary one.
                 b->select(-1, 6);
                 for (int i = 0; i < 3; ++i) QTest::keyClick(b, Qt::Key_Right, Qt::ShiftModifier);
             },
             6, 9},
            {"the last line, up from the end",
             [&] {
                 // The text ends in a newline, so the cursor begins on an empty last line. Up
                 // moves to the line that starts after the last U+2029, and Home makes sure of its
                 // first column; the nine characters of "after PS" and its newline are selected.
                 QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
                 QTest::keyClick(b, Qt::Key_Up, Qt::ShiftModifier);
                 QTest::keyClick(b, Qt::Key_Home, Qt::ShiftModifier);
             },
             answer.lastIndexOf(QChar(0x2029)) + 1, answer.size()},
        };
        for (const auto& part : parts) {
            // Emptied before each part, so that a copy that does nothing cannot pass on what the
            // previous part left behind.
            QApplication::clipboard()->clear();
            part.keys();
            QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
            QVERIFY2(
                QApplication::clipboard()->text() == answer.mid(part.from, part.to - part.from),
                part.what);
        }
        // Confirms the assumption behind the second part: the CR at 17 is followed by the letter
        // at 18 and not by a newline.
        QVERIFY(cr > 0 && answer[cr + 1] != u'\n');

        // By mouse: from the start of the lone CR's line to the start of the next.
        QTest::keyClick(b, Qt::Key_Home, Qt::ControlModifier);
        // Mouse events go to the viewport, whose coordinates match the shown lines now that
        // Ctrl+Home has scrolled to the top.
        QWidget* view = b->viewport();
        const int line = view->fontMetrics().lineSpacing();
        // The y value is a 2 pixel margin plus one and a half line heights, the middle of the
        // second line; the release is one line lower. With x at 1 both ends fall before the first
        // character, so "line" and its CR are selected.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2 + line + line / 2));
        QTest::mouseMove(view, QPoint(1, 2 + 2 * line + line / 2));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                            QPoint(1, 2 + 2 * line + line / 2));
        QApplication::clipboard()->clear();
        QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line\r"));
    }

    // Ctrl+F finds in the whole text and brings the match into view, the last
    // lines of a 2 MB answer and a column far to the right included.
    void findReachesTheWholeText() {
        ResultBox* b = box("Text_R");
        form->SSTab1->setCurrentWidget(form->publishTab);
        QString answer = QStringLiteral("{\"n\":1}\n").repeated(200'000);
        answer += QString(50'000, 'w') + QStringLiteral("needle far right\n");
        answer += QStringLiteral("needle at the end");
        b->setPlainText(answer);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_F, Qt::ControlModifier);
        auto* field = b->findChild<QLineEdit*>(QStringLiteral("find-text"));
        QVERIFY(field && field->isVisible() && field->hasFocus());
        // Typed in capitals while the text has small letters, so a match also shows that the
        // search ignores case.
        QTest::keyClicks(field, QStringLiteral("NEEDLE"));
        QTest::keyClick(field, Qt::Key_Return);
        const qsizetype first = answer.indexOf(QStringLiteral("needle"));
        QCOMPARE(b->selectionStart(), first);
        QCOMPARE(b->selectedText(), QStringLiteral("needle"));
        // The match must be on screen without fixing the exact scroll position: the first shown
        // line may be from 199,981 to 200,000, that is, at most 19 lines above the match.
        QVERIFY(b->firstShownLine() + 20 > 200'000 && b->firstShownLine() <= 200'000);
        QVERIFY(b->firstShownColumn() > 40'000);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(b->selectionStart(), answer.lastIndexOf(QStringLiteral("needle")));
        QVERIFY(b->firstShownLine() + 20 > 200'001);
        // The view has to scroll back to the left as well, because the second match begins its
        // line while the first was 50,000 columns in.
        QCOMPARE(b->firstShownColumn(), 0);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);  // back to the previous one
        QCOMPARE(b->selectionStart(), first);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(b->hasFocus());
        // The find row has been closed with Escape, so F3 must still know the search text. It goes
        // on from the selected first match and lands on the second.
        QTest::keyClick(b, Qt::Key_F3);  // the next match again, from the box
        QCOMPARE(b->selectionStart(), answer.lastIndexOf(QStringLiteral("needle")));

        // In a single-line box the match shows beside the find row, not under it.
        form->SSTab1->setCurrentWidget(form->apiTab);
        LongLineEdit* e = control<LongLineEdit>(form->apiTab, "Text_utf8");
        // 5 characters repeated 2,000 times put the match at position 10,000 with as much text
        // after it, so the box has to scroll sideways to show it.
        const QString line = QStringLiteral("中文abc").repeated(2000);
        e->setText(line + QStringLiteral("needle") + line);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
        auto* lineField = e->findChild<QLineEdit*>(QStringLiteral("find-text"));
        QVERIFY(lineField && lineField->hasFocus());
        QTest::keyClicks(lineField, QStringLiteral("needle"));
        QTest::keyClick(lineField, Qt::Key_Return);
        QCOMPARE(e->selectionStart(), line.size());
        const QRect head = e->characterRect(e->selectionStart());
        // The end of the selection is exclusive, so the last letter of the match is one before it.
        // The null check that follows requires both letters to have a place in the view.
        const QRect last = e->characterRect(e->selectionEnd() - 1);
        QVERIFY(!head.isNull() && !last.isNull());
        // The row holding the find field and the viewport are both placed relative to the box;
        // subtracting the viewport's x puts the row's left edge in the same coordinates as the
        // character rectangles.
        const int findLeft = lineField->parentWidget()->x() - e->viewport()->x();
        QVERIFY2(last.right() < findLeft,
                 qPrintable(QStringLiteral("%1 %2").arg(last.right()).arg(findLeft)));
        QTest::keyClick(lineField, Qt::Key_Escape);
    }

    // 授权结果 has no scroll bars: a token answer wraps at the box's width and
    // is read with Down; a text too long to lay out whole is left unwrapped.
    void theTokenBoxWrapsItsLines() {
        ResultBox* b = box("Text_Log");
        form->SSTab1->setCurrentWidget(form->authTab);
        // The first line is 329 characters plus CRLF, and "next" brings the whole to 335.
        // Unwrapped, one Shift+Down would select up to 331; a selection that ends between 10 and
        // 300 proves that Down moved by one wrapped row.
        const QString token = QStringLiteral("{\"access_token\":\"") + QString(300, 'T') +
                              QStringLiteral("\",\"uid\":\"1\"}\r\nnext");
        b->setPlainText(token);
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Down, Qt::ShiftModifier);
        const qsizetype row = b->selectionEnd();
        QVERIFY2(row > 10 && row < 300, qPrintable(QString::number(row)));  // one row, not the line
        QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(b->cursorPosition(), token.size());
        // Wrapped rows fit the width, so even with the cursor at the very end nothing is scrolled
        // sideways.
        QCOMPARE(b->firstShownColumn(), 0);
        QApplication::clipboard()->clear();
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
        // Wrapping is display only: the copied text must have no line breaks beyond the CRLF it
        // came with.
        QCOMPARE(QApplication::clipboard()->text(), token);

        // At 30,000 characters the line stays in one piece, so going to its end has to scroll
        // sideways, past column 20,000.
        const QString longer = QString(30'000, 'L');
        b->setPlainText(longer);
        QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(b->firstShownColumn() > 20'000);
    }

    // A screen reader reads the boxes as editable text, any range of the whole.
    void aScreenReaderReadsTheWholeText() {
        ResultBox* b = box("Text_Test");
        form->SSTab1->setCurrentWidget(form->apiTab);
        // Each unit is 8 characters, 2,400,000 in all, and mixes the separators that a plain-text
        // conversion would alter.
        const QString answer = QStringLiteral("a\rb\u00A0c\u2029d\n").repeated(300'000);
        b->setPlainText(answer);
        b->select(4, 9);
        // Qt keeps the returned interface and frees it with the widget, so the test must not
        // delete it.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(b);
        QVERIFY(heard);
        QCOMPARE(heard->role(), QAccessible::EditableText);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("测试结果"));
        QAccessibleTextInterface* text = heard->textInterface();
        QVERIFY(text);
        QCOMPARE(qsizetype(text->characterCount()), answer.size());
        // Offsets count characters of the original text and the end is exclusive: 1 to 4 is the
        // CR, b and the no-break space.
        QCOMPARE(text->text(1, 4), QStringLiteral("\rb\u00A0"));
        QVERIFY(text->text(0, text->characterCount()) == answer);
        // select(4, 9) leaves the cursor at its second argument, so 9 is both the cursor and the
        // end of the selection.
        QCOMPARE(text->cursorPosition(), 9);
        int from = 0, to = 0;
        text->selection(0, &from, &to);
        QCOMPARE(std::pair(from, to), std::pair(4, 9));
        // Selecting through the accessibility interface must change the box itself: its selected
        // text follows, and it scrolls away from the top.
        text->setSelection(0, 2'000'000, 2'000'004);
        QCOMPARE(b->selectedText(), answer.mid(2'000'000, 4));
        QVERIFY(b->firstShownLine() > 0);
        LongLineEdit* e = control<LongLineEdit>(form->apiTab, "Text_utf8");
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(e);
        QVERIFY(line && line->textInterface());
        QVERIFY(!line->state().multiLine);
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("原"));
    }

    // In every box, by keys and the clipboard: a long text with CRLF, a lone CR and
    // U+2028 pasted, a character typed and deleted, undone, then copied whole.
    void everyBoxKeepsLineEndsThroughEditsAndUndo() {
        // 9 characters per unit, 180,000 in all. The names below include the single-line boxes,
        // which must keep the line ends too.
        const QString text = QStringLiteral("甲\r\n乙\r丙\u2028丁 ").repeated(20'000);
        for (const char* name :
             {"Text_R", "Text_Log", "Text_utf8", "Text_utf8encode", "Text_Test"}) {
            LongTextView* b = boxInView(name);
            QVERIFY2(b, name);
            b->setWholeText(QString());
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            QApplication::clipboard()->setText(text);
            QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
            QVERIFY2(b->wholeText() == text, name);
            QTest::keyClick(b, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClicks(b, QStringLiteral("x"));
            QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(b, Qt::Key_Backspace);
            // The typed x is in front and the last character is gone, so the length is 180,000
            // again. Comparing the contents, not the length, is what tells this from the pasted
            // text.
            QVERIFY2(b->wholeText() == u'x' + text.chopped(1), name);
            // The first undo brings back the deleted character, the second removes the x; the
            // paste itself stays.
            QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(b->wholeText() == text, name);
            QApplication::clipboard()->clear();
            QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
            QVERIFY2(QApplication::clipboard()->text() == text, name);
            // Leaves the box empty, so the next tests do not carry this long text along.
            b->setWholeText(QString());
        }
    }

    // Tab leaves every box, Ctrl+Tab types a tab, and the focused box shows a mark.
    void tabLeavesTheBoxesAndFocusShows() {
        for (const char* name :
             {"Text_R", "Text_Log", "Text_utf8", "Text_utf8encode", "Text_Test"}) {
            LongTextView* b = boxInView(name);
            QVERIFY2(b, name);
            b->setWholeText(QStringLiteral("ab"));
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            // Grabbed while the box has the focus, to be compared with a second picture taken
            // after Tab has moved the focus away.
            const QImage focused = b->viewport()->grab().toImage();
            // The cursor set here stays put while the focus leaves and returns, so the tab typed
            // at the end of the loop lands after "ab".
            QTest::keyClick(b, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(b, Qt::Key_Tab);
            QVERIFY2(!b->hasFocus(), qPrintable(b->objectName()));
            QCOMPARE(b->wholeText(), QStringLiteral("ab"));
            const QImage unfocused = b->viewport()->grab().toImage();
            // The mark runs along the edge: compare the first column of pixels.
            bool marked = false;
            // Two pixels at the top and bottom are left out, and a single differing pixel in the
            // column at x = 1 is enough.
            for (int y = 2; y < focused.height() - 2; ++y)
                marked |= focused.pixel(1, y) != unfocused.pixel(1, y);
            QVERIFY2(marked, qPrintable(b->objectName()));
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            QTest::keyClick(b, Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY(!b->hasFocus());
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            QTest::keyClick(b, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(b->wholeText(), QStringLiteral("ab\t"));
        }
    }

    void theWholeTextIsCopiedAndSavedFromTheMenu_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each unit is 5 UTF-16 units, because the emoji is a surrogate pair, and 11 bytes in
        // UTF-8: 2,000,000 units must give a file of 4,400,000 bytes. A save that cut a pair in
        // two would change those bytes.
        const QString big = QStringLiteral("状态😀\n").repeated(400'000);
        QTest::newRow("Text_Log, big") << "Text_Log" << big;
        QTest::newRow("Text_R, small") << "Text_R" << QStringLiteral("{\"ok\":true}\r\u00A0");
        QTest::newRow("Text_utf8encode, long")
            << "Text_utf8encode" << QStringLiteral("%E4%B8%AD").repeated(100'000);
    }

    void theWholeTextIsCopiedAndSavedFromTheMenu() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget* target = form->findChild<QWidget*>(name);
        QVERIFY(target);
        auto* view = qobject_cast<LongTextView*>(target);
        QVERIFY(view);
        view->setWholeText(text);
        // The context menu event goes to the viewport, the widget that lies under the mouse in a
        // scrolling box.
        QWidget* eventTarget = view->viewport();
        for (int i = 0; i < form->SSTab1->count(); ++i)
            if (form->SSTab1->widget(i)->isAncestorOf(target)) form->SSTab1->setCurrentIndex(i);

        QApplication::clipboard()->clear();
        withContextMenu(eventTarget, [](QMenu* menu) {
            QAction* copy = actionNamed(menu, "copy-whole-text");
            QVERIFY(copy && copy->isEnabled());
            QCOMPARE(copy->text(), QStringLiteral("复制全文"));
            copy->trigger();
        });
        QVERIFY(QApplication::clipboard()->text() == text);

        const QString path = out.filePath(name + QStringLiteral(".txt"));
        // The harness answers the save question with this path instead of a user. The list of
        // questions is emptied first, so that the count below is for this save alone.
        h.files.saveAnswer = path;
        h.files.saveQuestions.clear();
        withContextMenu(eventTarget, [](QMenu* menu) {
            QAction* save = actionNamed(menu, "save-whole-text");
            QVERIFY(save);
            QCOMPARE(save->text(), QStringLiteral("将全文保存到文件…"));
            save->trigger();
        });
        QCOMPARE(h.files.saveQuestions.size(), 1);
        QCOMPARE(h.files.saveQuestions[0].title, QStringLiteral("将全文保存到文件"));
        // Compared as bytes: the file has to be plain UTF-8 with no byte order mark and with CR
        // and LF left as they were.
        QVERIFY(fileBytes(path) == text.toUtf8());
    }

    void savingCancelledOrRefused() {
        ResultBox* b = box("Text_Test");
        b->setPlainText(QString(2'000'000, 'c'));
        h.messages.messages.clear();
        // An empty path is the answer of a cancelled dialog. Cancelling is not an error, so no
        // message may appear.
        h.files.saveAnswer.clear();
        b->saveWholeText();
        QVERIFY(h.messages.messages.isEmpty());

        const QString existing = out.filePath(QStringLiteral("kept.txt"));
        {
            // The inner block closes the file, which flushes "kept" to disk before the save is
            // tried.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        // The folder does not exist, so the file cannot be created. Exactly one warning must name
        // the path, and the file already in the parent folder must keep its content.
        h.files.saveAnswer = out.filePath(QStringLiteral("no such folder/answer.txt"));
        b->saveWholeText();
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].icon, MessageSink::Icon::Warning);
        QVERIFY2(h.messages.messages[0].text.startsWith(QStringLiteral("无法把全文保存到 ") +
                                                        h.files.saveAnswer),
                 qPrintable(h.messages.messages[0].text));
        QCOMPARE(fileBytes(existing), QByteArray("kept"));
    }

    void conversionOfAMillionCharacters() {
        ApiTab* api = form->apiTab;
        form->SSTab1->setCurrentWidget(api);
        // Seven UTF-16 units with characters of one, two, three and four UTF-8 bytes; U+07FF is
        // the highest that fits in two. 150,000 repeats give 1,050,000.
        const QString input = (QStringLiteral("中a😀é ") + QString(QChar(0x7FF))).repeated(150'000);
        QCOMPARE(input.size(), 1'050'000);
        control<LongLineEdit>(api, "Text_utf8")->setText(input);
        QVERIFY(control<LongLineEdit>(api, "Text_utf8")->text() == input);

        QTest::mouseClick(control<QPushButton>(api, "Cmd_utf8Encode"), Qt::LeftButton);
        // The expected text comes from the converter itself, so what is tested is that the button
        // and the boxes carry a text of this length whole.
        const QString encoded = Module_utf8::UTF8Encode(input);
        // The sizes are compared first because a cut text then fails with two readable numbers.
        QCOMPARE(control<LongLineEdit>(api, "Text_utf8encode")->text().size(), encoded.size());
        QVERIFY(control<LongLineEdit>(api, "Text_utf8encode")->text() == encoded);
        QVERIFY(control<LongLineEdit>(api, "Text_utf8")->text() ==
                input);  // the upper box is only read

        // Decoding reads the upper box too, so the encoded text is put there; the result replaces
        // the lower box and must equal the first input.
        control<LongLineEdit>(api, "Text_utf8")->setText(encoded);
        QTest::mouseClick(control<QPushButton>(api, "Cmd_utf8Decode"), Qt::LeftButton);
        QVERIFY(control<LongLineEdit>(api, "Text_utf8encode")->text() == input);
    }

    // 40,000 characters pasted into 原, one typed, one deleted, all undone
    // and redone: every character is there at each step.
    void editingALongLineBoxKeepsEveryCharacter() {
        ApiTab* api = form->apiTab;
        form->SSTab1->setCurrentWidget(api);
        LongLineEdit* e = control<LongLineEdit>(api, "Text_utf8");
        QString clip;
        // The alphabet over and over, so a character lost, doubled or moved breaks the sequence
        // from that place on.
        for (int i = 0; i < 40'000; ++i) clip += QChar(u'a' + i % 26);
        e->setText(QString());
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(e->text() == clip);
        QTest::keyClick(e, Qt::Key_Q);
        QVERIFY(e->text() == clip + u'q');
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClick(e, Qt::Key_Delete);
        QVERIFY(e->text() == clip.mid(1) + u'q');
        QTest::keyClick(e, Qt::Key_End);
        // The first Backspace takes the q, the second the last letter of clip. Of 40,000
        // characters 39,998 remain, those from index 1 to 39,998.
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClick(e, Qt::Key_Backspace);
        QVERIFY(e->text() == clip.mid(1, clip.size() - 2));
        // Typing in the middle, where the box is scrolled to.
        e->select(-1, 20'000);
        QTest::keyClicks(e, QStringLiteral("XY"));
        // The cursor at 20,000 splits those 39,998: clip 1 to 20,000 stands before XY, and clip
        // 20,001 to 39,998 after it.
        const QString typedInside =
            clip.mid(1, 20'000) + QStringLiteral("XY") + clip.mid(20'001, 19'998);
        QVERIFY(e->text() == typedInside);
        QVERIFY(e->firstShownColumn() > 19'000);
        // Everything selected and pasted over, then all undone.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QStringLiteral("XYZ"));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("XYZ"));
        // The state after each undo, newest edit first. X and Y were typed in a row and go
        // together in one step, while the two Backspaces, the Delete, the q and each paste are a
        // step each.
        const QStringList back = {typedInside,
                                  clip.mid(1, clip.size() - 2),
                                  clip.mid(1, clip.size() - 1),
                                  clip.mid(1) + u'q',
                                  clip + u'q',
                                  clip,
                                  QString()};
        for (const QString& expected : back) {
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(e->text() == expected, qPrintable(QString::number(expected.size())));
        }
        // After seven undos the box is empty; the first redo brings back the oldest edit, the
        // paste of clip.
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(e->text() == clip);
        // Copy gives what is selected, the whole text when all is.
        QApplication::clipboard()->clear();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text() == clip);
        QTest::keyClick(e, Qt::Key_Home);
        for (int i = 0; i < 3; ++i) QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        QVERIFY(e->text() == clip.mid(3));

        // An input method's composition is shown, not kept; its commit is typed.
        e->setText(QStringLiteral("ab"));
        e->select(-1, 1);
        // The composition text is in the event's preedit part. The box may draw it, but text()
        // must still be "ab".
        QInputMethodEvent composing(QStringLiteral("zhong"), {});
        QApplication::sendEvent(e, &composing);
        QCOMPARE(e->text(), QStringLiteral("ab"));
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(e, &committed);
        QCOMPARE(e->text(), QStringLiteral("a中b"));
        // The committed character is a single undo step, and the composition before it leaves no
        // step of its own.
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("ab"));

        // A dropped text goes in whole where it is dropped.
        e->setText(QStringLiteral("d"));
        QMimeData dropped;
        dropped.setText(clip);
        // A point near the right edge lies past the only letter, so the drop position is the end
        // of the text.
        const QPointF end(e->viewport()->width() - 5, 5);
        QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(e->viewport(), &enter);
        // A drag is dropped only on a widget that accepted its enter event, so that is checked
        // before the drop is sent.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e->viewport(), &drop);
        QVERIFY(e->text() == QStringLiteral("d") + clip);

        // The middle button pastes the selection where it is pressed.
        if (QApplication::clipboard()->supportsSelection()) {
            e->setText(QStringLiteral("m"));
            // Goes to the mouse selection, which is separate from the clipboard. The clipboard
            // still holds "abc" from the cut above, so a paste from the wrong one would show.
            QApplication::clipboard()->setText(clip, QClipboard::Selection);
            QTest::mouseClick(e->viewport(), Qt::MiddleButton, Qt::NoModifier,
                              QPoint(e->viewport()->width() - 5, 5));
            QVERIFY(e->text() == QStringLiteral("m") + clip);
        }
    }

    // The token handler end to end: a long answer whole in the log and read
    // for its token; an answer that never ends stops at the limit, and the
    // log keeps what it showed.
    void tokenAnswersLongAndEndless() {
        LoopbackServer server;  // /endless: a chunked 200 that never ends
        // Chunks of 256 KiB, so 1,024 of them make up the 256 MiB named in the message expected
        // below.
        server.setScript("/endless", answers::endlessChunks(std::string(256 * 1024, 'x'), 0));
        AuthTab* auth = form->authTab;
        form->SSTab1->setCurrentWidget(auth);
        clsQuillo& quillo = form->quillo();
        const QString answer =
            QStringLiteral("{\"access_token\":\"T0K\",\"uid\":\"1\",\"pad\":\"") +
            QString(2'000'000, 'x') + QStringLiteral("\"}");
        server.setReply("/token", answers::canned(200, "application/json; charset=utf-8",
                                                  answer.toStdString()));

        quillo.c_tokenUrl = server.url(QStringLiteral("/token"));
        h.messages.messages.clear();
        QTest::mouseClick(control<QPushButton>(auth, "Cmd_GetAccess_token"), Qt::LeftButton);
        // Checked straight after the click without waiting: the handler has to finish the request
        // before it returns.
        QVERIFY(control<ResultBox>(auth, "Text_Log")->toPlainText() == answer);
        QCOMPARE(quillo.c_access_Token, QStringLiteral("T0K"));
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("授权成功！"));

        // A known text in the log before the endless answer, so that a partial answer written over
        // it would be noticed.
        control<ResultBox>(auth, "Text_Log")->setPlainText(QStringLiteral("earlier answer"));
        quillo.c_tokenUrl = server.url(QStringLiteral("/endless"));
        h.messages.messages.clear();
        QTest::mouseClick(control<QPushButton>(auth, "Cmd_GetAccess_token"), Qt::LeftButton);
        QCOMPARE(h.messages.messages.size(), 1);
        const QString said = h.messages.messages[0].text;
        QVERIFY2(said.contains(QStringLiteral("256 MiB")) && said.contains(QStringLiteral("上限")),
                 qPrintable(said));
        QCOMPARE(control<ResultBox>(auth, "Text_Log")->toPlainText(),
                 QStringLiteral("earlier answer"));
    }
};

QUILLO_APP_TEST_MAIN(BigAnswersTest)
#include "tst_BigAnswers.moc"
