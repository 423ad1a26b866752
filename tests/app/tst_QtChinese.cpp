// Qt's own texts speak Chinese once the program has installed the system's
// translations: the file dialog, the message box buttons, the context menus.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/FileDialogColumns.h"
#include "app/QtTranslations.h"
#include "tests/support/AppTestMain.h"

namespace {

// A parenthesised accelerator goes together with its letter, so "打开(&O)" is judged as "打开". A bare
// & goes alone, so "&Open" still counts as Latin. Empty text gives false.
bool hasLatinLetter(const QString& text) {
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));  // accelerators
    for (QChar c : plain)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    return false;
}

}  // namespace

// The slots read the texts of widgets and models that are never put on screen. A loop over texts
// would also pass with nothing to look at, so the slots that loop count what they checked and
// demand a minimum.
class QtChineseTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first widget is built, because Qt's widgets fetch many of their texts on
    // construction. When this check fails, Qt Test skips the other slots.
    void initTestCase() { QVERIFY(QtTranslations::installChinese(*qApp) >= 1); }

    void messageBoxButtons() {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void fileDialog() {
        QFileDialog dialog;
        // A native dialog belongs to the platform and has no Qt child widgets to search; Qt's own
        // dialog has the label and buttons looked up below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(!hasLatinLetter(lookIn->text()), qPrintable(lookIn->text()));
        int buttons = 0;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (!b->text().isEmpty()) {
                QVERIFY2(!hasLatinLetter(b->text()), qPrintable(b->text()));
                ++buttons;
            }
        QVERIFY(buttons >= 2);  // open and cancel
    }

    // The file dialog's columns: a folder's type, a picture's size and date.
    void fileDialogColumns() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
        QFile picture(dir.filePath(QStringLiteral("a.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // 3000 bytes are 3000 / 1024 = 2.93 KiB, which is where the "2.9" checked at the end comes
        // from.
        picture.write(QByteArray(3000, 'x'));
        picture.close();
        QFileSystemModel files;
        FileDialogColumns columns;
        columns.setSourceModel(&files);
        const QModelIndex root = files.setRootPath(dir.path());
        // QFileSystemModel reads a folder in the background, so the two rows arrive some time
        // after setRootPath has returned.
        QTRY_COMPARE_WITH_TIMEOUT(files.rowCount(root), 2, 10000);
        const auto shown = [&](const QString& name, int column) {
            // The index is made in the source model and mapped, so the text read is the one the
            // proxy shows. Columns are 0 name, 1 size, 2 type, 3 date.
            const QModelIndex at = columns.mapFromSource(files.index(dir.filePath(name), column));
            return columns.data(at, Qt::DisplayRole).toString();
        };
        QCOMPARE(shown(QStringLiteral("pictures"), 2), QStringLiteral("文件夹"));
        const QString date = shown(QStringLiteral("a.png"), 3);
        // Accepts for example "2024/3/5 9:07": month, day and hour may have one digit, minutes
        // must have two, and nothing may follow them.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$"))
                     .match(date)
                     .hasMatch(),
                 qPrintable(date));
        const QString size = shown(QStringLiteral("a.png"), 1);
        QVERIFY2(size.startsWith(QStringLiteral("2.9")), qPrintable(size));
    }

    void textBoxContextMenu() {
        QLineEdit box;
        box.setText(QStringLiteral("abc"));
        box.selectAll();
        // The caller owns this menu. Declared after the box, it is also destroyed before it.
        std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        int texts = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // The shortcut follows a tab, as in "撤消(&U)\tCtrl+Z", and its "Ctrl" would count as
            // Latin letters.
            const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);  // no key
            QVERIFY2(!hasLatinLetter(caption), qPrintable(action->text()));
            ++texts;
        }
        QVERIFY(texts >= 5);  // undo, redo, cut, copy, paste, delete, select all
    }
};

QUILLO_APP_TEST_MAIN(QtChineseTest)
#include "tst_QtChinese.moc"
