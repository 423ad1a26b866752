// The real program stopped by a signal ends as if its window were closed, so
// its copy-as-curl body folder goes with it; a killed run's folder goes at the
// next start.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "http/CurlBodyFolder.h"

// Runs a private copy of the program as a child process, with TMPDIR pointed at a test-owned
// folder, and watches which body folders appear and vanish there. The start helper returns once a
// folder not in the caller's list shows up, so callers pass in what was there before. The helper's
// checks return only from the helper itself, so each caller must look at currentTestFailed()
// before going on.
class tst_EndOnSignal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_program;
    QTemporaryDir m_temp;

    QStringList bodyFolders() const {
        return QDir(m_temp.path())
            .entryList({CurlBodyFolder::namePrefix() + u'*'},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // An empty string means nothing new has appeared yet, which is what the wait in start() polls
    // on.
    QString newFolder(const QStringList& before) const {
        for (const QString& name : bodyFolders())
            if (!before.contains(name)) return name;
        return {};
    }

    // Starts the program from its own folder and waits until its log panel made its folder.
    void start(QProcess& p, const QStringList& before) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(m_program.filePath(QStringLiteral("quillo-bench")), {});
        QVERIFY(p.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!newFolder(before).isEmpty(), 60000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_program.isValid() && m_temp.isValid());
        QVERIFY(QFile::copy(QStringLiteral(QUILLO_BENCH_EXECUTABLE),
                            m_program.filePath(QStringLiteral("quillo-bench"))));
    }

    void stopsCleanly_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void stopsCleanly() {
        QFETCH(int, number);
        QProcess p;
        // With an empty list any folder ends the wait, so this counts on the previous row having
        // left m_temp empty.
        start(p, {});
        if (QTest::currentTestFailed()) return;
        const QString folder = m_temp.filePath(bodyFolders().value(0));
        // A file inside makes the folder non-empty, so a plain rmdir could not remove it.
        QFile body(folder + QStringLiteral("/body-1-secrets.bin"));
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.close();
        ::kill(pid_t(p.processId()), number);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(bodyFolders(), QStringList());
    }

    void nextStartRemovesWhatAKilledRunLeft() {
        QProcess first;
        start(first, {});
        if (QTest::currentTestFailed()) return;
        const QStringList left = bodyFolders();
        QFile body(m_temp.filePath(left.value(0)) + QStringLiteral("/body-2-secrets.bin"));
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.write("access_token=T");
        body.close();
        first.kill();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(bodyFolders(), left);  // a kill runs no destructor

        QProcess second;
        start(second, left);
        if (QTest::currentTestFailed()) return;
        // Equality with a one-element list checks both halves: the new folder exists, and nothing
        // else with the prefix remains.
        QCOMPARE(bodyFolders(), QStringList{newFolder(left)});  // the leftover is gone
        second.terminate();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(bodyFolders(), QStringList());
    }
};

// A core application is enough here, as the window belongs to the child process.
QTEST_GUILESS_MAIN(tst_EndOnSignal)
#include "tst_EndOnSignal.moc"
