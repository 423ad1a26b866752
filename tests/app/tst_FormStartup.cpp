// Start-up from the settings file, the save button, and closing.
#include <sys/stat.h>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "client/clsQuillo.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/WindowHarness.h"

namespace {

// The order counts as well as the names: the first-run test expects the new file to list the keys
// in just this sequence.
const QStringList kKeys = {"baseUrl",    "authorizeUrl", "tokenUrl", "App_Key",
                           "App_Secret", "redirect_uri", "code",     "access_Token",
                           "expires",    "remind",       "uid"};

// Reads the file as text lines, so the comparison doesn't depend on CRLF or LF endings or on blank
// lines at the end: "[Quillo]\r\nuid=\r\n" gives {"[Quillo]", "uid="}. Blank lines further up are
// kept. A file that can't be opened gives an empty list, which then fails the caller's comparison.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Replaces the whole file. The QFile closes on return, so the bytes are flushed before the caller
// opens the form. A failed check marks the test failed but returns from this helper only.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Each test has its own WindowHarness, so no settings, form or recorded messages pass from one to
// the next. A test that needs settings writes them before open(), since the form takes its values
// at start-up.
class FormStartupTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunWritesEveryKeyAndOpensOnTheApiTab() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");

        // The state is a set of flags, so the bit is tested alone; others may be set with it.
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        QCOMPARE(form.windowTitle(), Form_Quillo::title());
        QCOMPARE(form.SSTab1->currentIndex(), 2);
        QCOMPARE(form.SSTab1->tabText(form.SSTab1->currentIndex()), QStringLiteral("演示API接口"));
        QCOMPARE(control<QLineEdit>(form.authTab, "Txt_AppKey")->text(), QString());
        QCOMPARE(control<QLineEdit>(form.authTab, "Txt_AppSecret")->text(), QString());

        // The section line, then "baseUrl=", "authorizeUrl=" and so on with nothing after the
        // sign: 12 lines for the 11 keys.
        QStringList expected{QStringLiteral("[Quillo]")};
        for (const QString& key : kKeys) expected << key + QLatin1Char('=');
        QCOMPARE(fileLines(h.settingsPath()), expected);
        // st_mode holds the file type too; the mask keeps the permission bits, so 0100600 becomes
        // 0600.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(h.settingsPath()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);  // it will hold the secret
        QVERIFY(h.messages.messages.isEmpty());
    }

    void everyKeyGoesToItsField() {
        WindowHarness h;
        QByteArray ini = "[Quillo]\n";
        // Every value carries its own key's name, as in "uid=v_uid", so two fields swapped on
        // loading can't pass.
        for (const QString& key : kKeys) ini += key.toUtf8() + "=v_" + key.toUtf8() + "\n";
        writeFile(h.settingsPath(), ini);
        clsQuillo& q = h.open().quillo();

        // Pairs are spelled out because key and member names differ in places: "expires" fills
        // c_expires_in and "remind" fills c_remind_in.
        const QList<QPair<QString, QString>> fields = {{"baseUrl", q.c_baseUrl},
                                                       {"authorizeUrl", q.c_authorizeUrl},
                                                       {"tokenUrl", q.c_tokenUrl},
                                                       {"App_Key", q.c_App_Key},
                                                       {"App_Secret", q.c_App_Secret},
                                                       {"redirect_uri", q.c_redirect_uri},
                                                       {"code", q.c_code},
                                                       {"access_Token", q.c_access_Token},
                                                       {"expires", q.c_expires_in},
                                                       {"remind", q.c_remind_in},
                                                       {"uid", q.c_uid}};
        for (const auto& [key, value] : fields) QCOMPARE(value, QStringLiteral("v_") + key);
        QCOMPARE(control<QLineEdit>(h.form->authTab, "Txt_AppKey")->text(),
                 QStringLiteral("v_App_Key"));
        QCOMPARE(control<QLineEdit>(h.form->authTab, "Txt_AppSecret")->text(),
                 QStringLiteral("v_App_Secret"));
        // Password mode masks only the display; text() above still returns the real value.
        QCOMPARE(control<QLineEdit>(h.form->authTab, "Txt_AppSecret")->echoMode(),
                 QLineEdit::Password);
    }

    void saveChangesTheClientOnlyAndARestartShowsTheFile() {
        WindowHarness h;
        writeFile(h.settingsPath(),
                  "[Quillo]\nApp_Key=key-from-file\nApp_Secret=secret-from-file\n");
        h.open();
        // Taken after open(), so the later comparison covers what saving and closing do to the
        // file, not what start-up does.
        const QByteArray before = [&] {
            QFile f(h.settingsPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        AuthTab* tab = h.form->authTab;
        QCOMPARE(control<QLineEdit>(tab, "Txt_AppKey")->text(), QStringLiteral("key-from-file"));
        QCOMPARE(control<QLineEdit>(tab, "Txt_AppSecret")->text(),
                 QStringLiteral("secret-from-file"));

        control<QLineEdit>(tab, "Txt_AppKey")->setText(QStringLiteral("typed key"));
        control<QLineEdit>(tab, "Txt_AppSecret")->setText(QStringLiteral("typed secret"));
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_SaveAppkey"), Qt::LeftButton);

        QCOMPARE(h.form->quillo().c_App_Key, QStringLiteral("typed key"));
        QCOMPARE(h.form->quillo().c_App_Secret, QStringLiteral("typed secret"));
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("保存成功！"));
        QCOMPARE(h.messages.messages[0].icon, MessageSink::Icon::None);

        QVERIFY(h.form->close());  // closing asks nothing
        // Still the one message from the save, so closing added none.
        QCOMPARE(h.messages.messages.size(), 1);
        QFile after(h.settingsPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);

        // Opening again on the same harness stands for the restart. The boxes are looked up anew
        // through h.form, as tab belongs to the form opened first.
        h.open();
        QCOMPARE(control<QLineEdit>(h.form->authTab, "Txt_AppKey")->text(),
                 QStringLiteral("key-from-file"));
        QCOMPARE(control<QLineEdit>(h.form->authTab, "Txt_AppSecret")->text(),
                 QStringLiteral("secret-from-file"));
    }

    // The program reads no environment: the root is the one it was built with.
    void theDocumentationRootIsTheBuiltOneWhateverTheEnvironment() {
        // Set before the form exists, so start-up would meet it. It is unset before the comparison
        // because a failing QCOMPARE returns at once and would leave it to later tests.
        qputenv("QUILLO_DOC_SITE_ROOT", "http://127.0.0.1:8471");
        WindowHarness h;
        const QString seen = h.open().apiTab->docSiteRoot();
        qunsetenv("QUILLO_DOC_SITE_ROOT");
        QCOMPARE(seen, QStringLiteral(QUILLO_BUILT_DOC_SITE_ROOT));
    }

    void saveWithEmptyBoxesClearsTheCredentials() {
        WindowHarness h;
        // Starts from non-empty credentials, so the empty values below can only come from the
        // save.
        writeFile(h.settingsPath(), "[Quillo]\nApp_Key=k\nApp_Secret=s\n");
        AuthTab* tab = h.open().authTab;
        control<QLineEdit>(tab, "Txt_AppKey")->clear();
        control<QLineEdit>(tab, "Txt_AppSecret")->clear();
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_SaveAppkey"), Qt::LeftButton);
        // QString() equals any empty string, null or not.
        QCOMPARE(h.form->quillo().c_App_Key, QString());
        QCOMPARE(h.form->quillo().c_App_Secret, QString());
        QCOMPARE(h.messages.messages.size(), 1);
        QCOMPARE(h.messages.messages[0].text, QStringLiteral("保存成功！"));
    }
};

QUILLO_APP_TEST_MAIN(FormStartupTest)
#include "tst_FormStartup.moc"
