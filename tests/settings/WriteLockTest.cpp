#include "SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "settings/Module_ini.h"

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
    explicit HeldLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~HeldLock() { release(); }
    bool take() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    void release() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A lock that stays taken: the write gives up after its wait, stores nothing,
// and the user is told what was not saved; once free, writes go on.
TEST_F(WriteLockTest, ALockHeldPastTheWaitStoresNothingAndSaysSo) {
    put("[Quillo]\ncode=old\n");
    HeldLock other(folder());
    ASSERT_TRUE(other.take());

    const IniFile quick(path(), {}, std::chrono::milliseconds(100));
    EXPECT_EQ(quick.writeValue("Quillo", "code", "new"), IniFile::Written::Busy);
    EXPECT_EQ(bytes(), "[Quillo]\ncode=old\n");

    QStringList notices;
    Module_ini::SetNoticeHandler([&notices](const QString& text) { notices << text; });
    QElapsedTimer waited;
    waited.start();
    Module_ini::WriteIniValue("Quillo", "code", "new");
    EXPECT_GE(waited.elapsed(), 1900);  // the user's writes wait 2 seconds
    Module_ini::SetNoticeHandler(nullptr);
    EXPECT_EQ(bytes(), "[Quillo]\ncode=old\n");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(path())) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("“code”的新值没有保存")))
        << notices[0].toStdString();

    other.release();
    EXPECT_EQ(quick.writeValue("Quillo", "code", "new"), IniFile::Written::Stored);
    EXPECT_EQ(bytes(), "[Quillo]\ncode=new\n");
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
