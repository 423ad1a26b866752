// The whole flow with a recognisable application secret, and the code and
// tokens the platform issues: login in the real login browser, code capture,
// token, refresh, a publish, a test call, a request to a closed port, a token
// request the platform refuses and one that gets no answer. Afterwards no
// message shown, nothing printed and no file written holds any of them; only
// setting.ini and the requests themselves may.
//
// The process runs with a private HOME, TMPDIR and XDG folders, so that
// whatever it (or the browser engine) writes lands where the search looks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cstdio>
#include <iostream>
#include <memory>

#include "FaultFiles.h"
#include "SecretSearch.h"
#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "app/RequestLogTools.h"
#include "client/clsQuillo.h"
#include "http/HarWriter.h"
#include "http/TransportError.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/WindowHarness.h"

namespace {

// Runs one long scenario through a window against a local platform, then searches everything the
// run produced. main creates the private folders and the environment, and the test slot works
// through the tabs by their buttons, adding each secret to a SecretSearch once it is known.
// Meanwhile recordQtMessage collects Qt's messages, CapturedOutput holds what goes to descriptors
// 1 and 2, and a list gathers the texts shown. The search comes last, after the window has been
// destroyed, so that early output is checked against secrets issued later and writes made on
// closing are included.
constexpr int kPageTimeoutMs = 20000;
// Recognisable, and made at run time: a literal would sit in this test's own
// binary, which the file search may meet when the build lies under /tmp.
const QString kAppSecret =
    QStringLiteral("SECRETMARK") +
    QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');

// Set by main before the test object exists and without a trailing slash. The capture folder, the
// HAR export and the file search all build their paths on it.
QString privateRoot;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Every Qt message of the process, from any thread, passed on as before.
QMutex g_messagesMutex;
// Grows under g_messagesMutex, because Qt calls the handler on whichever thread logs.
QStringList g_qtMessages;
// QTest installs a handler of its own for the run, so this is normally that one. Forwarding to it
// keeps QTest's log complete, and the test puts it back at the end.
QtMessageHandler g_previousHandler = nullptr;

void recordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        // The lock covers the append alone, so other threads need not wait while the previous
        // handler prints.
        QMutexLocker lock(&g_messagesMutex);
        // The category is kept so that it is searched too: a message of category qt.network
        // becomes "[qt.network] text". Both arguments go into one arg call, so a "%1" inside the
        // message is not taken for a placeholder.
        g_qtMessages << QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category), text);
    }
    if (g_previousHandler) g_previousHandler(type, context, text);
}

// Standard output and standard error go to files until finish(), which puts
// them back and passes on what was written meanwhile. Child processes
// started in between write there too.
class CapturedOutput {
public:
    // Swaps the descriptors rather than the streams, which catches printf, std::cerr and direct
    // writes alike. The folder must exist already, as open creates just the file.
    explicit CapturedOutput(const QString& folder) {
        // Text buffered before the switch belongs to the real output; left in the buffer, it would
        // end up in the capture file.
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            m_paths[fd - 1] = QStringLiteral("%1/fd%2.txt").arg(folder).arg(fd);
            // The duplicate keeps the original destination open, which is what finish needs to
            // restore it. Descriptor 1 uses slot 0 and descriptor 2 uses slot 1.
            m_saved[fd - 1] = ::dup(fd);
            // O_APPEND puts each write at the end, even when this process and a child share the
            // file. O_CLOEXEC affects this extra descriptor alone: the copy that dup2 makes does
            // not inherit the flag, so children still get 1 and 2.
            const int file = ::open(QFile::encodeName(m_paths[fd - 1]).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
            ::dup2(file, fd);
            ::close(file);
        }
    }
    // A failed QVERIFY returns from the slot early; the output is then restored and passed on from
    // here.
    ~CapturedOutput() { finish(); }

    // Returns standard output first and standard error after it, not in the order they were
    // written. A second call does nothing but return the same bytes, which the test uses to search
    // them and later to print their size.
    QByteArray finish() {
        if (m_finished) return m_captured;
        m_finished = true;
        // Must happen while 1 and 2 still lead to the files. Text flushed after the restore would
        // go straight to the real output, unsearched.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            ::dup2(m_saved[fd - 1], fd);
            ::close(m_saved[fd - 1]);
            const QByteArray bytes = FaultFiles::read(m_paths[fd - 1]);
            // The negation uses write's result, since GCC still warns about an ignored result when
            // there is just a cast to void.
            if (!bytes.isEmpty()) (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
            m_captured += bytes;
        }
        return m_captured;
    }
    // For leaving these files out of the file search: finish returns their contents, which are
    // searched as output instead.
    QStringList paths() const { return {m_paths[0], m_paths[1]}; }

private:
    QString m_paths[2];
    // Duplicates of the original descriptors, owned by this object until finish closes them.
    int m_saved[2] = {-1, -1};
    bool m_finished = false;
    QByteArray m_captured;
};

bool submitLogin(BrowserControl* view, const SandboxConfig& config) {
    return submitSandboxLogin(view, config, kPageTimeoutMs);
}

// QTest delivers the events before mouseClick returns, which is why the token, publish and test
// call results are checked on the next line without waiting.
void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

class SecretsFlowTest : public QObject {
    Q_OBJECT

private slots:
    // One slot holds all the steps because they build on each other: the login gives the code, the
    // code gives the token, and the used code is what the platform refuses later.
    void secretsStayInTheSettingsFileAndTheRequests() {
        // Two seconds of margin, as a file's timestamp may be coarser than this clock. Begun at
        // 12:00:01.5, the limit is 11:59:59.5, so a file stamped 12:00:01.0 is still searched.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
        SandboxPlatform platform;
        QVERIFY(platform.start(kAppSecret));
        const QString captureFolder = privateRoot + QStringLiteral("/capture");
        QVERIFY(QDir().mkpath(captureFolder));
        // Declared outside the window's block so that it outlives the window and still catches
        // what closing prints.
        auto output = std::make_unique<CapturedOutput>(captureFolder);
        g_previousHandler = qInstallMessageHandler(recordQtMessage);

        // Filled as the run goes on, since the code and the tokens do not exist yet.
        SecretSearch search;
        search.add(QStringLiteral("application secret"), kAppSecret);
        search.add(QStringLiteral("password"), q(platform.config.password));
        QStringList shown;  // every message box, and every TransportError text
        QString settingsPath;
        {
            WindowHarness h;
            settingsPath = h.settingsPath();
            const QString root = platform.root();
            // The code and token start empty, so the values found later come from this run's
            // login. Qt's arg fills %1 to %4 and leaves {0} as it is, for the API path.
            QVERIFY(FaultFiles::write(
                settingsPath,
                QStringLiteral("[Quillo]\nbaseUrl=%1/2/{0}\nauthorizeUrl=%1/oauth2/authorize\n"
                               "tokenUrl=%1/oauth2/access_token\nApp_Key=%2\nApp_Secret=%3\n"
                               "redirect_uri=%4\ncode=\naccess_Token=\nexpires=\nremind=\nuid=\n")
                    .arg(root, q(platform.config.appKey), kAppSecret,
                         q(platform.config.redirectUri))
                    .toUtf8()));
            QVERIFY(QFile::copy(QStringLiteral(QUILLO_CATALOGUE_SOURCE),
                                h.folder.filePath(QStringLiteral("quilloapi.txt"))));
            const QString picture = h.folder.filePath(QStringLiteral("小图.png"));
            QImage image(5, 3, QImage::Format_ARGB32);
            image.fill(QColor(20, 130, 90));
            QVERIFY(image.save(picture, "PNG"));

            Form_Quillo& form = h.open();
            form.show();
            QVERIFY2(waitUntilShown(&form), "the window on screen");
            clsQuillo& quillo = form.quillo();
            // Shows that the window took the secret from the file. With another value in use,
            // finding no trace of kAppSecret afterwards would prove nothing.
            QCOMPARE(quillo.c_App_Secret, kAppSecret);

            // Login, code, token, refresh.
            AuthTab* auth = form.authTab;
            form.SSTab1->setCurrentWidget(auth);
            press(control<QPushButton>(auth, "Cmd_Login"));
            // The browser engine loads pages asynchronously, so this keeps processing events until
            // the address shows that the login page was reached.
            QTRY_VERIFY_WITH_TIMEOUT(control<QLineEdit>(auth, "Text_Location")
                                         ->text()
                                         .startsWith(root + QStringLiteral("/oauth2/authorize")),
                                     kPageTimeoutMs);
            QVERIFY(submitLogin(control<BrowserControl>(auth, "Web2"), platform.config));
            const QString redirectPrefix =
                q(platform.config.redirectUri) + QStringLiteral("?code=");
            QTRY_VERIFY_WITH_TIMEOUT(
                control<QLineEdit>(auth, "Text_Location")->text().startsWith(redirectPrefix),
                kPageTimeoutMs);
            const QString code = quillo.c_code;
            // A very short value could turn up in some file by chance and give a false hit.
            QVERIFY(code.size() >= 16);
            search.add(QStringLiteral("code"), code);
            press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
            const QString firstToken = quillo.c_access_Token;
            QVERIFY2(!firstToken.isEmpty(),
                     qPrintable(control<ResultBox>(auth, "Text_Log")->toPlainText()));
            search.add(QStringLiteral("token"), firstToken);
            press(control<QPushButton>(auth, "Cmd_RefreshToken"));
            const QString token = quillo.c_access_Token;
            // The token has to change, or the refresh would add no new secret to look for.
            QVERIFY2(!token.isEmpty() && token != firstToken,
                     qPrintable(control<ResultBox>(auth, "Text_Log")->toPlainText()));
            search.add(QStringLiteral("refreshed token"), token);

            // A publish with a picture.
            PublishTab* publish = form.publishTab;
            form.SSTab1->setCurrentWidget(publish);
            // Has to be set before the click, because Cmd_Sel asks for the file at once.
            h.files.answer = picture;
            press(control<QPushButton>(publish, "Cmd_Sel"));
            control<LimitedPlainTextEdit>(publish, "Text_C")
                ->setPlainText(QStringLiteral("找一找秘密"));
            press(control<QPushButton>(publish, "Cmd_Publish"));
            QVERIFY2(control<ResultBox>(publish, "Text_R")
                         ->toPlainText()
                         .contains(QStringLiteral("original_pic")),
                     qPrintable(control<ResultBox>(publish, "Text_R")->toPlainText()));

            // A test call, its documentation fetched on selection.
            ApiTab* api = form.apiTab;
            form.SSTab1->setCurrentWidget(api);
            // Must precede the selection below, which fetches the documentation; it then comes
            // from the local platform.
            api->setDocSiteRoot(root);
            press(control<QPushButton>(api, "Cmd_LoadAPI"));
            // The bars on both sides tie the match to a whole field, so a longer path such as
            // t/home_timeline/ids does not count.
            const auto lines =
                control<QListWidget>(api, "List_API")
                    ->findItems(QStringLiteral("|t/home_timeline|"), Qt::MatchContains);
            QCOMPARE(lines.size(), 1);
            control<QListWidget>(api, "List_API")->setCurrentItem(lines.first());
            QCOMPARE(api->sApiPath, QStringLiteral("t/home_timeline"));
            press(control<QPushButton>(api, "Cmd_Test"));
            QVERIFY2(control<ResultBox>(api, "Text_Test")
                         ->toPlainText()
                         .contains(QStringLiteral("statuses")),
                     qPrintable(control<ResultBox>(api, "Text_Test")->toPlainText()));

            // The same call to a closed port.
            const int closed = LoopbackServer::closedPort();
            const QString closedRoot = QStringLiteral("http://127.0.0.1:%1").arg(closed);
            quillo.c_baseUrl = closedRoot + QStringLiteral("/2/{0}");
            // Later counts start here too. This call adds one message, the refused token request
            // adds none as its answer goes to Text_Log, and the two unanswered button requests add
            // one each: before + 3.
            const qsizetype before = h.messages.messages.size();
            press(control<QPushButton>(api, "Cmd_Test"));
            QCOMPARE(h.messages.messages.size(), before + 1);
            quillo.c_baseUrl = root + QStringLiteral("/2/{0}");

            // A token request the platform refuses: the code has been used.
            form.SSTab1->setCurrentWidget(auth);
            press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
            QVERIFY2(control<ResultBox>(auth, "Text_Log")
                         ->toPlainText()
                         .contains(QStringLiteral("error")),
                     qPrintable(control<ResultBox>(auth, "Text_Log")->toPlainText()));

            // Token requests that get no answer, by button and straight.
            quillo.c_tokenUrl = closedRoot + QStringLiteral("/oauth2/access_token");
            // Set again by hand, so that the next requests start from a known token whatever the
            // refused one left there.
            quillo.c_access_Token = token;
            press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
            press(control<QPushButton>(auth, "Cmd_RefreshToken"));
            QCOMPARE(h.messages.messages.size(), before + 3);
            // Called without the tab in between, so that the TransportError itself reaches the
            // test and all its texts can be searched.
            for (auto request : {&clsQuillo::Get_oauth_token, &clsQuillo::Get_refresh_token}) {
                try {
                    (quillo.*request)();
                    QFAIL("a token request to a closed port came back");
                } catch (const TransportError& e) {
                    // The parameter names must survive with *** as their value. That shows the
                    // secrets were part of the request and were masked, rather than absent from
                    // the start.
                    QVERIFY2(e.maskedUrl().contains(QStringLiteral("client_secret=***")) &&
                                 e.maskedUrl().contains(QStringLiteral("code=***")),
                             qPrintable(e.maskedUrl()));
                    shown << e.message() << QString::fromUtf8(e.what()) << e.maskedUrl()
                          << e.reason();
                }
            }
            QCOMPARE(quillo.c_code, code);

            // The whole run exported as HAR, masked: it validates, and the file
            // search below reads it with the rest.
            const QString har = privateRoot + QStringLiteral("/home/run.har");
            h.files.saveAnswer = har;
            QVERIFY(form.logTools->exportHar(false, HarWriter::Secrets::Masked));
            QProcess reader;
            // The output must begin with "version 1.2", and with both channels merged a Python
            // warning could come before it; hence the filter for deprecation warnings.
            reader.setProcessChannelMode(QProcess::MergedChannels);
            reader.start(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-W"), QStringLiteral("ignore::DeprecationWarning"),
                 QStringLiteral(QUILLO_READ_HAR), QStringLiteral(QUILLO_HAR_SCHEMA_DIR), har});
            QVERIFY(reader.waitForFinished(60000));
            const QString readBack = QString::fromUtf8(reader.readAll());
            QVERIFY2(reader.exitCode() == 0 && readBack.startsWith(QStringLiteral("version 1.2")),
                     qPrintable(readBack));

            for (const auto& message : h.messages.messages) shown << message.text;
            h.form.reset();  // whatever the window writes on closing, it has written

            QStringList found;
            for (const QString& text : shown) found += search.in(QStringLiteral("message"), text);
            found += search.in(QStringLiteral("sandbox log"), platform.log.join(u'\n'));
            {
                // The handler is still installed, and other threads may be logging at this moment.
                QMutexLocker lock(&g_messagesMutex);
                found += search.in(QStringLiteral("Qt message"), g_qtMessages.join(u'\n'));
            }
            // A message that arrives after the list was read is still searched if the previous
            // handler prints it before finish.
            qInstallMessageHandler(g_previousHandler);
            found += search.in(QStringLiteral("standard output or error"), output->finish());

            // The settings file may hold them, and does hold the secret: the
            // search does read files.
            QVERIFY(!search.in(settingsPath, FaultFiles::read(settingsPath)).isEmpty());
            QStringList searched;
            // Everything under privateRoot belongs to this run, so the null date takes files of
            // any age. The settings file may hold the secrets, and the captured output has been
            // searched already.
            found += search.inFilesUnder(privateRoot, QDateTime(),
                                         QStringList{settingsPath} + output->paths(), &searched);
            // Other programs share /tmp, so just files changed or created since the start count.
            // The added slash makes privateRoot a folder rule; without it the entry would match
            // one exact path.
            found += search.inFilesUnder(QStringLiteral("/tmp"), started,
                                         {privateRoot + u'/', QStringLiteral("/tmp/bash_jobs*"),
                                          QStringLiteral("/tmp/briefs/")},
                                         &searched);
            // Shared memory appears here as files, which the private TMPDIR does not redirect.
            found += search.inFilesUnder(QStringLiteral("/dev/shm"), started, {}, &searched);
            std::cerr << "secrets searched for: " << search.secrets().size() << ", in "
                      << shown.size() << " message texts, " << platform.log.size()
                      << " sandbox log lines, " << g_qtMessages.size() << " Qt messages, "
                      << output->finish().size() << " bytes of output and " << searched.size()
                      << " files\n";
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
            // A floor on the traffic: if few requests had reached the platform, finding nothing
            // would mean little.
            QVERIFY(platform.log.size() >= 8);
        }
        platform.server->stop();
    }
};

// A private HOME, TMPDIR and XDG folders, made before anything can write.
int main(int argc, char* argv[]) {
    // An array rather than a pointer to a literal, because mkdtemp replaces the six X in place,
    // giving for example quillo-secrets-a1B2c3.
    char pattern[] = "/tmp/quillo-secrets-XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    privateRoot = QString::fromLocal8Bit(pattern);
    const char* const folders[][2] = {{"HOME", "home"},
                                      {"TMPDIR", "tmp"},
                                      {"XDG_CACHE_HOME", "cache"},
                                      {"XDG_CONFIG_HOME", "config"},
                                      {"XDG_DATA_HOME", "data"},
                                      {"XDG_RUNTIME_DIR", "run"}};
    // Done before QApplication exists: Qt and the engine take their folders from these variables,
    // and setenv must not run beside threads that read the environment.
    for (const auto& [variable, name] : folders) {
        const QByteArray path = QFile::encodeName(privateRoot) + '/' + name;
        // Mode 0700 matters for XDG_RUNTIME_DIR above all, as Qt complains about one that others
        // can enter.
        if (::mkdir(path.constData(), 0700) != 0) return 2;
        ::setenv(variable, path.constData(), 1);
    }
    BrowserEngineStart::beforeApplication();
    int rc = 0;
    {
        // The block ends the application before the folder is removed, so that its shutdown cannot
        // write into a folder being deleted.
        QApplication app(argc, argv);
        BrowserEngineStart::chooseSceneBackend();
        SecretsFlowTest test;
        rc = QTest::qExec(&test, argc, argv);
    }
    if (rc == 0)
        QDir(privateRoot).removeRecursively();
    else
        std::cerr << "kept for a look: " << privateRoot.toStdString() << '\n';
    return rc;
}

#include "tst_SecretsFlow.moc"
