// Qt's own texts speak Chinese once the program has installed the system's
// translations: the file dialog, the message box buttons, the context menus.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "tests/support/AppTestMain.h"
#include "app/QtTranslations.h"

namespace {

// Accelerator marks go first, since "打开(&O)" would otherwise count as Latin. It becomes "打开" and
// gives false, while "&Open" becomes "Open" and gives true.
bool hasLatinLetter(const QString& text) {
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));  // accelerators
    for (QChar c : plain)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    return false;
}

}  // namespace

class QtChineseTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, so the translators are in place when the widgets
    // below fetch their texts.
    void initTestCase() { QVERIFY(QtTranslations::installChinese(*qApp) >= 1); }

    void messageBoxButtons() {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void fileDialog() {
        QFileDialog dialog;
        // Only Qt's own dialog builds child widgets, which the lookups by name and type below
        // depend on.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(!hasLatinLetter(lookIn->text()), qPrintable(lookIn->text()));
        int buttons = 0;
        // Buttons without text are skipped, and the count keeps the loop from passing when it
        // checked nothing.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (!b->text().isEmpty()) {
                QVERIFY2(!hasLatinLetter(b->text()), qPrintable(b->text()));
                ++buttons;
            }
        QVERIFY(buttons >= 2);  // open and cancel
    }

    void textBoxContextMenu() {
        QLineEdit box;
        box.setText(QStringLiteral("abc"));
        box.selectAll();
        // The caller owns the menu that createStandardContextMenu returns.
        std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        int texts = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // The shortcut follows a tab and has Latin letters of its own: "撤消(&U)\tCtrl+Z" is cut
            // to "撤消(&U)", which then passes.
            const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);  // no key
            QVERIFY2(!hasLatinLetter(caption), qPrintable(action->text()));
            ++texts;
        }
        QVERIFY(texts >= 5);  // undo, redo, cut, copy, paste, delete, select all
    }
};

QUILLO_APP_TEST_MAIN(QtChineseTest)
#include "tst_QtChinese.moc"
