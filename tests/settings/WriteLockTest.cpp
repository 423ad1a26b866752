#include "SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "settings/Module_ini.h"
#include "settings/SettingsNotices.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class WriteLockTest : public SettingsFile {
protected:
    // Starts one settings_writer per argument list, all at once, and waits for all.
    void runTogether(const QList<QStringList>& writers) {
        QList<QProcess*> running;
        for (const QStringList& args : writers) {
            auto* p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(QUILLO_SETTINGS_WRITER), QStringList{path()} + args);
            running << p;
        }
        for (QProcess* p : running) {
            EXPECT_TRUE(p->waitForFinished(240000)) << p->errorString().toStdString();
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);  // no notice: no write timed out
            delete p;
        }
    }

    // Every line of the key in the file: exactly one is expected.
    QList<QByteArray> valuesOf(const QString& key) const {
        return IniText::allValues(bytes(), QStringLiteral("Quillo"), key);
    }
};

// Two programs writing one file at once: each write reads, edits and replaces
// the file under the lock, so no write undoes another.
TEST_F(WriteLockTest, TwoProcessesWritingAtOnceLoseNothing) {
    runTogether({{"distinct", "a", "500"}, {"distinct", "b", "500"}});
    for (const char* prefix : {"a", "b"}) {
        for (int i = 1; i <= 500; ++i) {
            const QString key = QString::fromLatin1(prefix) + QString::number(i);
            ASSERT_EQ(valuesOf(key), QList<QByteArray>{QByteArray::number(i)}) << key.toStdString();
        }
    }

    // One key written 1,000 times while another program writes beside it: a
    // stale copy of the file never replaces a newer one, so the last value stays.
    put({});
    runTogether({{"repeat", "n", "1000"}, {"distinct", "c", "500"}});
    EXPECT_EQ(valuesOf(QStringLiteral("n")), QList<QByteArray>{"1000"});
    for (int i = 1; i <= 500; ++i)
        ASSERT_EQ(valuesOf(QStringLiteral("c%1").arg(i)), QList<QByteArray>{QByteArray::number(i)});
}

// Holds the writers' lock as another program would.
class HeldLock {
public:
    explicit HeldLock(QString folder) : m_folder(std::move(folder)) {}
    ~HeldLock() { release(); }
    bool take() {
        if (m_fd < 0)
            m_fd =
                ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A writer that gave up may still take and drop the lock once: try for a while.
        for (int tries = 0; m_fd >= 0 && tries < 200; ++tries) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return true;
            ::usleep(10000);
        }
        return false;
    }
    void release() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_folder;
    int m_fd = -1;
};

// A lock that stays taken: the write gives up after its wait, stores nothing,
// and the user is told what was not saved; once free, writes go on.
TEST_F(WriteLockTest, ALockHeldPastTheWaitStoresNothingAndSaysSo) {
    put("[Quillo]\nremind=old\n");
    HeldLock other(folder());
    ASSERT_TRUE(other.take());

    const IniFile quick(path(), {}, std::chrono::milliseconds(100));
    EXPECT_EQ(quick.writeValue("Quillo", "remind", "new"), IniFile::Written::Busy);
    EXPECT_EQ(bytes(), "[Quillo]\nremind=old\n");

    QStringList notices;
    SettingsNotices told;
    told.setHandler([&notices](const QString& text) { notices << text; });
    QElapsedTimer waited;
    waited.start();
    Module_ini::WriteIniValue("Quillo", "remind", "new", &told);
    EXPECT_GE(waited.elapsed(), 1900);  // the user's writes wait 2 seconds
    EXPECT_EQ(bytes(), "[Quillo]\nremind=old\n");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(path())) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("等了 2 秒")));
    EXPECT_TRUE(notices[0].contains(QStringLiteral("“remind”的新值没有保存")))
        << notices[0].toStdString();

    // The holder seems stuck: the next write waits briefly only, and tells again.
    waited.restart();
    Module_ini::WriteIniValue("Quillo", "uid", "1", &told);
    EXPECT_LT(waited.elapsed(), 1000);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].contains(QStringLiteral("等了 0.1 秒"))) << notices[1].toStdString();
    EXPECT_TRUE(notices[1].contains(QStringLiteral("“uid”的新值没有保存")));

    // Once it lets go, writes get through, and wait in full again after that.
    other.release();
    EXPECT_EQ(quick.writeValue("Quillo", "remind", "new"), IniFile::Written::Stored);
    Module_ini::WriteIniValue("Quillo", "uid", "1", &told);
    EXPECT_EQ(bytes(), "[Quillo]\nremind=new\nuid=1\n");
    ASSERT_TRUE(other.take());
    waited.restart();
    Module_ini::WriteIniValue("Quillo", "uid", "2", &told);
    EXPECT_GE(waited.elapsed(), 1900);
    EXPECT_EQ(notices.size(), 3);
    other.release();
    Module_ini::WriteIniValue("Quillo", "uid", "2");  // leaves nothing stuck for the next test
}

// A write that waited its turn goes ahead once the other writer lets go.
TEST_F(WriteLockTest, AWriteThatWaitsGoesAheadWhenTheLockComesFree) {
    put("[Quillo]\nuid=old\n");
    HeldLock other(folder());
    ASSERT_TRUE(other.take());
    QProcess writer;
    writer.start(QStringLiteral(QUILLO_SETTINGS_WRITER),
                 {path(), QStringLiteral("repeat"), QStringLiteral("uid"), QStringLiteral("1")});
    ASSERT_TRUE(writer.waitForStarted());
    EXPECT_FALSE(writer.waitForFinished(300));  // waiting for the lock
    EXPECT_EQ(bytes(), "[Quillo]\nuid=old\n");
    other.release();
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(bytes(), "[Quillo]\nuid=1\n");
}

// The write-back of a start-up default fills a key only while it is still
// empty: a value another program wrote since the read stays.
TEST_F(WriteLockTest, ADefaultNeverOverwritesAValueWrittenMeanwhile) {
    const IniFile file(path());
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"value written meanwhile stays", "[Quillo]\ncode=theirs\n", "[Quillo]\ncode=theirs\n"},
        {"still empty: filled", "[Quillo]\ncode=\n", "[Quillo]\ncode=dflt\n"},
        {"still missing: added", "[Quillo]\n", "[Quillo]\ncode=dflt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.before);
        EXPECT_NE(file.writeValue("Quillo", "code", "dflt", IniFile::When::OnlyIfEmpty),
                  IniFile::Written::Refused);
        EXPECT_EQ(bytes(), c.after);
    }
}

}  // namespace
