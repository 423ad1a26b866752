// Answers of every size and shape in the result boxes and the conversion
// boxes: what is shown, what the handlers and the clipboard get, saving the
// whole text, and an answer that never ends.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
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
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"
#include "text/Module_utf8.h"

namespace {

// Opens the widget's context menu and hands it to check while it is shown.
void withContextMenu(QWidget* target, const std::function<void(QMenu*)>& check) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        seen = true;
        check(menu);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    QVERIFY(seen);
}

QAction* actionNamed(QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class BigAnswersTest : public QObject {
    Q_OBJECT

    WindowHarness h;
    Form_Quillo* form = nullptr;
    QTemporaryDir out;

    ResultBox* box(const QString& name) const { return form->findChild<ResultBox*>(name); }

private slots:
    void initTestCase() {
        form = &h.open();
        form->show();
        QVERIFY2(waitUntilShown(form), "the window on screen");
        QVERIFY(out.isValid());
    }

    void resultBoxesShowEveryShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("whole");
        const QString ordinary =
            QStringLiteral("{\"id\":1,\"text\":\"你好 café\"}\n").repeated(2000);
        const QString token = QStringLiteral("{\"access_token\":\"T\",\"pad\":\"") +
                              QString(300'000, 'x') + QStringLiteral("\"}");
        const QString manyLines = QStringLiteral("{\"line\":\"状态\"}\r\n").repeated(250'000);
        const QString hugeLine = QStringLiteral("中a").repeated(3'000'000);
        for (const char* name : {"Text_R", "Text_Log", "Text_Test"}) {
            QTest::addRow("%s ordinary", name) << name << ordinary << true;
            QTest::addRow("%s one long line", name) << name << token << false;
            QTest::addRow("%s many lines", name) << name << manyLines << false;
            QTest::addRow("%s one huge line", name) << name << hugeLine << false;
        }
    }

    void resultBoxesShowEveryShape() {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        QFETCH(bool, whole);
        ResultBox* b = box(name);
        QVERIFY(b);
        const auto wrap = b->lineWrapMode();
        const auto wordWrap = b->wordWrapMode();
        b->setPlainText(answer);
        QApplication::processEvents();
        QCOMPARE(b->toPlainText().size(), answer.size());
        QVERIFY(b->toPlainText() == answer);
        QCOMPARE(b->showsWhole(), whole);
        QCOMPARE(b->isReadOnly(), !whole);
        const QString shown = b->shownText();
        if (whole) {
            QVERIFY(shown == answer);
        } else {
            QVERIFY2(shown.startsWith(QStringLiteral("【共 ")), qPrintable(shown.left(80)));
            const qsizetype noteEnd = shown.indexOf(QStringLiteral("】\n"));
            QVERIFY(noteEnd > 0);
            const QString firstLine = shown.mid(noteEnd + 2).section(u'\n', 0, 0);
            QVERIFY(!firstLine.isEmpty());
            QVERIFY(answer.startsWith(firstLine));
            QVERIFY(shown.size() <= 1'100'000);
        }
        // The designed wrapping stays for the next answer.
        QCOMPARE(b->lineWrapMode(), wrap);
        QCOMPARE(b->wordWrapMode(), wordWrap);

        // The next ordinary answer is shown as it is, in an editable box again.
        b->setPlainText(QStringLiteral("next"));
        QVERIFY(b->showsWhole());
        QVERIFY(!b->isReadOnly());
        QCOMPARE(b->toPlainText(), QStringLiteral("next"));
        b->clear();
        QCOMPARE(b->toPlainText(), QString());
    }

    void aChangeThroughThePlainBoxReplacesTheKeptText() {
        ResultBox* b = box("Text_Test");
        b->setPlainText(QString(20'000, 'k'));
        QVERIFY(!b->showsWhole());
        static_cast<QPlainTextEdit*>(b)->setPlainText(QStringLiteral("set the plain way"));
        QVERIFY(b->showsWhole());
        QCOMPARE(b->toPlainText(), QStringLiteral("set the plain way"));
        QVERIFY(!b->isReadOnly());
    }

    void pastingALongTextIntoAResultBox() {
        ResultBox* b = box("Text_Test");
        form->SSTab1->setCurrentWidget(form->apiTab);
        b->setPlainText(QStringLiteral("[]"));
        b->setFocus();
        QTextCursor cursor = b->textCursor();
        cursor.setPosition(1);
        b->setTextCursor(cursor);
        const QString clip =
            QStringLiteral("{\"k\":\"") + QString(50'000, 'v') + QStringLiteral("\"}");
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(b->toPlainText() == QStringLiteral("[") + clip + QStringLiteral("]"));
        QVERIFY(!b->showsWhole());

        // A short paste stays the box's own.
        b->setPlainText(QStringLiteral("ab"));
        b->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("cd"));
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(b->toPlainText(), QStringLiteral("abcd"));
        QVERIFY(b->showsWhole());
    }

    void copyingASelectionGivesTheOriginalCharacters() {
        ResultBox* b = box("Text_R");
        // Line 1 is cut into segments of 2,000 (the last one a single character).
        QString answer;
        for (int i = 0; i < 10'001; ++i) answer += QChar(u'A' + i % 26);
        answer += QStringLiteral("\nshort line\n") + QString(10, 'z');
        b->setPlainText(answer);
        QVERIFY(!b->showsWhole());
        const QTextDocument* doc = b->document();
        const int note = 3;                         // size, segments, how to get the whole
        QCOMPARE(doc->blockCount(), note + 6 + 2);  // then six segments, two lines
        // Blocks counted from the part's first; the note's lines are below 0.
        const struct {
            int fromBlock, fromOffset, toBlock, toOffset;
            qsizetype wholeFrom, wholeTo;
        } selections[] = {
            {0, 1990, 1, 10, 1990, 2010},  // across a segment break: nothing added
            {5, 0, 6, 5, 10'000, 10'007},  // across a line end: kept
            {-2, 3, 0, 4, 0, 4},           // from inside the note: the note is not copied
            {1, 0, 7, 10, 2000, answer.size()},
        };
        for (const auto& s : selections) {
            QTextCursor cursor(doc->findBlockByNumber(note + s.fromBlock));
            cursor.setPosition(cursor.position() + s.fromOffset);
            const QTextBlock end = doc->findBlockByNumber(note + s.toBlock);
            cursor.setPosition(end.position() + s.toOffset, QTextCursor::KeepAnchor);
            b->setTextCursor(cursor);
            b->copy();
            QCOMPARE(QApplication::clipboard()->text(),
                     answer.mid(s.wholeFrom, s.wholeTo - s.wholeFrom));
        }
    }

    void theWholeTextIsCopiedAndSavedFromTheMenu_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString big = QStringLiteral("状态😀\n").repeated(400'000);
        QTest::newRow("Text_Log, part shown") << "Text_Log" << big;
        QTest::newRow("Text_R, whole shown") << "Text_R" << QStringLiteral("{\"ok\":true}");
        QTest::newRow("Text_utf8encode, part shown")
            << "Text_utf8encode" << QStringLiteral("%E4%B8%AD").repeated(100'000);
    }

    void theWholeTextIsCopiedAndSavedFromTheMenu() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget* target = form->findChild<QWidget*>(name);
        QVERIFY(target);
        QWidget* eventTarget = target;
        if (auto* r = qobject_cast<ResultBox*>(target)) {
            r->setPlainText(text);
            eventTarget = r->viewport();
        } else {
            qobject_cast<LongLineEdit*>(target)->setText(text);
        }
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
        QVERIFY(fileBytes(path) == text.toUtf8());
    }

    void savingCancelledOrRefused() {
        ResultBox* b = box("Text_Test");
        b->setPlainText(QString(2'000'000, 'c'));
        h.messages.messages.clear();
        h.files.saveAnswer.clear();
        b->saveWholeText();
        QVERIFY(h.messages.messages.isEmpty());

        const QString existing = out.filePath(QStringLiteral("kept.txt"));
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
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
        const QString input = (QStringLiteral("中a😀é ") + QString(QChar(0x7FF))).repeated(150'000);
        QCOMPARE(input.size(), 1'050'000);
        api->Text_utf8->setText(input);
        QVERIFY(!api->Text_utf8->showsWhole());
        QVERIFY(api->Text_utf8->text() == input);

        QTest::mouseClick(api->Cmd_utf8Encode, Qt::LeftButton);
        const QString encoded = Module_utf8::UTF8Encode(input);
        QCOMPARE(api->Text_utf8encode->text().size(), encoded.size());
        QVERIFY(api->Text_utf8encode->text() == encoded);
        QVERIFY(!api->Text_utf8encode->showsWhole());
        QVERIFY(api->Text_utf8encode->shownText().size() < 1'200);
        QVERIFY(api->Text_utf8->text() == input);  // the upper box is only read

        api->Text_utf8->setText(encoded);
        QTest::mouseClick(api->Cmd_utf8Decode, Qt::LeftButton);
        QVERIFY(api->Text_utf8encode->text() == input);
    }

    void pastingTypingAndCopyingInALongLineBox() {
        ApiTab* api = form->apiTab;
        form->SSTab1->setCurrentWidget(api);
        LongLineEdit* e = api->Text_utf8;
        const QString clip = QStringLiteral("粘贴").repeated(30'000);
        e->setText(QStringLiteral("ab"));
        e->setFocus();
        e->setCursorPosition(1);
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(e->text() == QStringLiteral("a") + clip + QStringLiteral("b"));
        QVERIFY(!e->showsWhole());

        // Everything selected: the whole text is copied, not the part shown.
        QApplication::clipboard()->clear();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text() == e->text());

        // Only a part is shown: typing replaces the whole text.
        QTest::keyClick(e, Qt::Key_Q);
        QCOMPARE(e->text(), QStringLiteral("q"));
        QVERIFY(e->showsWhole());
        QVERIFY(!e->isReadOnly());

        // A short paste is the box's own, with its undo.
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("qxyz"));
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("q"));

        // The middle button pastes the selection the same way.
        if (QApplication::clipboard()->supportsSelection()) {
            e->setText(QStringLiteral("m"));
            QApplication::clipboard()->setText(clip, QClipboard::Selection);
            QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier, QPoint(e->width() - 5, 5));
            QVERIFY(e->text() == QStringLiteral("m") + clip);
            e->setText(QStringLiteral("q"));
            e->setCursorPosition(1);
        }

        // A long paste into a long text, then deleting it all.
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(e->text() == QStringLiteral("q") + clip);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(e->text() == clip);  // replaces: only a part was shown
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QString());
        QVERIFY(e->showsWhole());
    }

    // The token handler end to end: a long answer whole in the log and read
    // for its token; an answer that never ends stops at the limit, and the
    // log keeps what it showed.
    void tokenAnswersLongAndEndless() {
        LoopbackServer server;  // /endless: a chunked 200 that never ends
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
        QTest::mouseClick(auth->Cmd_GetAccess_token, Qt::LeftButton);
        QVERIFY(auth->Text_Log->toPlainText() == answer);
        QCOMPARE(quillo.c_access_Token, QStringLiteral("T0K"));
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("授权成功！"));

        auth->Text_Log->setPlainText(QStringLiteral("earlier answer"));
        quillo.c_tokenUrl = server.url(QStringLiteral("/endless"));
        h.messages.messages.clear();
        QTest::mouseClick(auth->Cmd_GetAccess_token, Qt::LeftButton);
        QCOMPARE(h.messages.messages.size(), 1);
        const QString said = h.messages.messages[0].text;
        QVERIFY2(said.contains(QStringLiteral("256 MiB")) && said.contains(QStringLiteral("上限")),
                 qPrintable(said));
        QCOMPARE(auth->Text_Log->toPlainText(), QStringLiteral("earlier answer"));
    }
};

QUILLO_APP_TEST_MAIN(BigAnswersTest)
#include "tst_BigAnswers.moc"
