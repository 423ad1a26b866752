// The publish tab's handlers in the real window: the characters-left caption,
// the picture chooser (answered by the test, and the real dialog once), the
// preview, and a picture that cannot be read.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "client/clsQuillo.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"

namespace {

const QString kTitle = QStringLiteral("选择图片");
const QString kFilter = QStringLiteral("gif文件(*.gif);;jpg文件(*.jpg);;png文件(*.png)");

QString caption(int left) { return QStringLiteral("还可以输入%1字").arg(left); }

// A real picture of a size the preview can be checked against.
bool writePng(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

// The value of one key as it stands in the settings file's text.
QString storedValue(const QString& settingsPath, const QString& key) {
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<no settings file>");
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
            return line.mid(key.size() + 1).trimmed();
    }
    return QStringLiteral("<no key>");
}

// A platform stand-in that answers every request with a fixed text.
void answerEveryCall(LoopbackServer& server) {
    server.setDefaultReply(answers::canned(200, "application/json", "{\"id\":7}"));
}

// How many API calls (POST below /2/) reached the server.
int apiCalls(const LoopbackServer& server) {
    int calls = 0;
    for (const auto& request : server.requests())
        calls += request.method == "POST" && request.path().rfind("/2/", 0) == 0;
    return calls;
}

}  // namespace

class PublishTabTest : public QObject {
    Q_OBJECT

private slots:
    void captionCountsCodeUnitsLeft() {
        WindowHarness h;
        PublishTab* tab = h.open().publishTab;
        LimitedPlainTextEdit* box = control<LimitedPlainTextEdit>(tab, "Text_C");
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(),
                 QStringLiteral("还可以输入{0}字"));  // as designed

        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("0123456789"));
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(129));

        box->clear();
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(139));

        // A character outside the BMP is two code units.
        box->setPlainText(QStringLiteral("a\U0001F600"));
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(136));

        box->setPlainText(QString(139, QLatin1Char('x')));
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(0));
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Y);  // refused by the full box
        QCOMPARE(box->toPlainText().size(), 139);
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(0));

        // A paste longer than the box keeps what fits; the caption follows the cut text.
        box->clear();
        QApplication::clipboard()->setText(QString(300, QLatin1Char('p')));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->toPlainText(), QString(139, QLatin1Char('p')));
        QCOMPARE(control<QLabel>(tab, "Label_remind")->text(), caption(0));
    }

    void cancelledChooserChangesNothing() {
        WindowHarness h;
        PublishTab* tab = h.open().publishTab;
        const QUrl blank(QStringLiteral("about:blank"));  // loaded at start-up
        QTRY_COMPARE_WITH_TIMEOUT(control<BrowserControl>(tab, "Web")->url(), blank, 15000);
        control<QLineEdit>(tab, "Text_PicLocation")->setText(QStringLiteral("/earlier/x.gif"));
        control<QLineEdit>(tab, "Text_PicType")->setText(QStringLiteral("gif"));
        h.files.answer.clear();

        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Sel"), Qt::LeftButton);

        QCOMPARE(h.files.questions.size(), 1);
        QCOMPARE(h.files.questions[0].title, kTitle);
        QCOMPARE(h.files.questions[0].filter, kFilter);
        // No setting yet: the program's folder, which the read stores.
        QCOMPARE(h.files.questions[0].initialDir, h.folder.path());
        QCOMPARE(storedValue(h.settingsPath(), "customPicPATH"), h.folder.path());
        QCOMPARE(control<QLineEdit>(tab, "Text_PicLocation")->text(),
                 QStringLiteral("/earlier/x.gif"));
        QCOMPARE(control<QLineEdit>(tab, "Text_PicType")->text(), QStringLiteral("gif"));
        QTest::qWait(200);  // a navigation would have started by now
        QCOMPARE(control<BrowserControl>(tab, "Web")->url(), blank);
    }

    void chosenPictureIsStoredShownAndOfferedNextTime() {
        WindowHarness h;
        PublishTab* tab = h.open().publishTab;
        const QString picture = h.folder.filePath(QStringLiteral("图片 a.b/cat.PNG"));
        QVERIFY(writePng(picture, 37, 23));
        h.files.answer = picture;

        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Sel"), Qt::LeftButton);

        QCOMPARE(control<QLineEdit>(tab, "Text_PicLocation")->text(), picture);
        QCOMPARE(control<QLineEdit>(tab, "Text_PicType")->text(), QStringLiteral("PNG"));
        QCOMPARE(storedValue(h.settingsPath(), "customPicPATH"), picture);
        // Shown as a picture in a page of the program's own, not opened as a file.
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(control<BrowserControl>(tab, "Web"), QStringLiteral("document.images.length"))
                .toInt(),
            1, 15000);
        QVERIFY(waitUntilLoaded(control<BrowserControl>(tab, "Web")));
        QVERIFY(control<BrowserControl>(tab, "Web")->url().scheme() != QLatin1String("file"));
        QCOMPARE(
            evaluate(control<BrowserControl>(tab, "Web"), QStringLiteral("document.images.length"))
                .toInt(),
            1);
        QCOMPARE(evaluate(control<BrowserControl>(tab, "Web"),
                          QStringLiteral("document.images[0].naturalWidth"))
                     .toInt(),
                 37);
        QCOMPARE(evaluate(control<BrowserControl>(tab, "Web"),
                          QStringLiteral("document.images[0].naturalHeight"))
                     .toInt(),
                 23);

        // The next time the chooser is offered the stored file itself.
        h.files.answer.clear();
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Sel"), Qt::LeftButton);
        QCOMPARE(h.files.questions.size(), 2);
        QCOMPARE(h.files.questions[1].initialDir, picture);
        QCOMPARE(control<QLineEdit>(tab, "Text_PicLocation")->text(), picture);
    }

    // The window's own dialog (no seam installed): title, filters with the GIF
    // entry active, and where it opens for what the setting holds.
    void realDialogOpensWhereTheSettingPoints_data() {
        QTest::addColumn<QString>("stored");     // customPicPATH under the program folder
        QTest::addColumn<bool>("keepFile");      // false: the stored file was deleted since
        QTest::addColumn<QString>("directory");  // where the dialog must open
        QTest::addColumn<QString>("selected");   // the file it must offer; empty: none
        QTest::newRow("first run") << QString() << true << QString() << QString();
        QTest::newRow("stored file") << QStringLiteral("pics/dog.png") << true
                                     << QStringLiteral("pics") << QStringLiteral("pics/dog.png");
        QTest::newRow("deleted file")
            << QStringLiteral("pics/dog.png") << false << QStringLiteral("pics") << QString();
    }

    void realDialogOpensWhereTheSettingPoints() {
        QFETCH(QString, stored);
        QFETCH(bool, keepFile);
        QFETCH(QString, directory);
        QFETCH(QString, selected);
        QTemporaryDir folder;
        const auto under = [&](const QString& relative) {
            return relative.isEmpty() ? folder.path() : folder.filePath(relative);
        };
        const QString picture = under(QStringLiteral("pics/dog.png"));
        QVERIFY(writePng(picture, 4, 4));
        if (!keepFile) QVERIFY(QFile::remove(picture));
        if (!stored.isEmpty()) {
            QFile settings(folder.filePath(QStringLiteral("setting.ini")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(("[Quillo]\ncustomPicPATH=" + under(stored) + "\n").toUtf8());
        }
        Form_Quillo::Options options;
        options.programFolder = folder.path();
        Form_Quillo form(options);
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");

        struct {
            bool found = false;
            QString title;
            QStringList filters;
            QString activeFilter;
            QString directory;
            QStringList selected;
        } seen;
        // Looks at the dialog once it is up, then accepts it as it stands when
        // it offers a file, else cancels it.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            seen.found = true;
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.activeFilter = dialog->selectedNameFilter();
            seen.directory = dialog->directory().absolutePath();
            for (const QString& file : dialog->selectedFiles())
                if (QFileInfo(file).isFile()) seen.selected.append(file);
            QMetaObject::invokeMethod(dialog, seen.selected.isEmpty() ? "reject" : "accept",
                                      Qt::QueuedConnection);
        });
        QTimer giveUp;  // never leave a modal dialog up when the look failed
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        poll.start();
        giveUp.start(20000);
        QTest::mouseClick(control<QPushButton>(form.publishTab, "Cmd_Sel"), Qt::LeftButton);
        poll.stop();
        giveUp.stop();

        QVERIFY2(seen.found, "no file dialog came up");
        QCOMPARE(seen.title, kTitle);
        QCOMPARE(seen.filters, kFilter.split(QStringLiteral(";;")));
        QCOMPARE(seen.activeFilter, QStringLiteral("gif文件(*.gif)"));
        QCOMPARE(seen.directory, under(directory));
        if (selected.isEmpty()) {
            QCOMPARE(seen.selected, QStringList());
            QCOMPARE(control<QLineEdit>(form.publishTab, "Text_PicLocation")->text(), QString());
        } else {
            QCOMPARE(seen.selected, QStringList{under(selected)});
            // Accepting as offered chooses the stored file again.
            QCOMPARE(control<QLineEdit>(form.publishTab, "Text_PicLocation")->text(),
                     under(selected));
            QCOMPARE(control<QLineEdit>(form.publishTab, "Text_PicType")->text(),
                     QStringLiteral("png"));
        }
    }

    void unreadablePictureIsRefusedBeforeSending_data() {
        QTest::addColumn<QString>("relativePath");  // under the program folder; empty: none
        QTest::addColumn<QString>("named");         // what the message must name
        QTest::newRow("empty box") << QString() << QStringLiteral("图片");
        QTest::newRow("missing file") << QStringLiteral("gone/没有.jpg") << QStringLiteral("*");
        QTest::newRow("a folder") << QStringLiteral("pics.d") << QStringLiteral("*");
    }

    void unreadablePictureIsRefusedBeforeSending() {
        QFETCH(QString, relativePath);
        QFETCH(QString, named);
        LoopbackServer server;
        answerEveryCall(server);
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.quillo().c_baseUrl = server.url(QStringLiteral("/2/{0}"));
        form.quillo().c_access_Token = QStringLiteral("tok");
        PublishTab* tab = form.publishTab;
        QVERIFY(QDir(h.folder.path()).mkpath(QStringLiteral("pics.d")));
        const QString path = relativePath.isEmpty() ? QString() : h.folder.filePath(relativePath);
        control<QLineEdit>(tab, "Text_PicLocation")->setText(path);
        control<QLineEdit>(tab, "Text_PicType")->setText(QStringLiteral("jpg"));
        control<LimitedPlainTextEdit>(tab, "Text_C")->setPlainText(QStringLiteral("hello"));
        control<ResultBox>(tab, "Text_R")->setPlainText(QStringLiteral("earlier answer"));
        QVERIFY(control<QCheckBox>(tab, "Check_pic")->isChecked());

        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Publish"), Qt::LeftButton);

        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].icon, MessageSink::Icon::Warning);
        QVERIFY2(h.messages.messages[0].text.contains(named == "*" ? path : named),
                 qPrintable(h.messages.messages[0].text));
        QCOMPARE(control<ResultBox>(tab, "Text_R")->toPlainText(),
                 QStringLiteral("earlier answer"));
        QCOMPARE(apiCalls(server), 0);

        // The window goes on: without the picture the status goes out.
        control<QCheckBox>(tab, "Check_pic")->setChecked(false);
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Publish"), Qt::LeftButton);
        QCOMPARE(apiCalls(server), 1);
        QCOMPARE(control<ResultBox>(tab, "Text_R")->toPlainText(), QStringLiteral("{\"id\":7}"));
        QCOMPARE(h.messages.messages.size(), 1);
    }
};

QUILLO_APP_TEST_MAIN(PublishTabTest)
#include "tst_PublishTab.moc"
