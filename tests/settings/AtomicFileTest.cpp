#include "SettingsFile.h"

#include "settings/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFileTest : public SettingsFile {
  protected:
    static void chmodPath(const QString& p, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
    }
};

TEST_F(AtomicFileTest, ReadTellsMissingFromUnreadable) {
    EXPECT_EQ(AtomicFile::read(path()).state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(folder() + "/no/such/file").state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(QString()).state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(folder()).state, AtomicFile::State::Unreadable);

    const QString fifo = folder() + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(AtomicFile::read(fifo).state, AtomicFile::State::Unreadable);  // and does not hang

    const QByteArray big(3 * 65536 + 17, '\xAB');
    put(big);
    const AtomicFile::Contents contents = AtomicFile::read(path());
    EXPECT_EQ(contents.state, AtomicFile::State::Present);
    EXPECT_EQ(contents.bytes, big);
}

TEST_F(AtomicFileTest, NewFileIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        QFile::remove(path());
        const mode_t old = ::umask(mask);
        const bool ok = AtomicFile::replace(path(), "secret");
        ::umask(old);
        EXPECT_TRUE(ok);
        EXPECT_EQ(modeOf(path()), 0600u);
        EXPECT_EQ(bytes(), "secret");
    }
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsMode) {
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0200)}) {
        SCOPED_TRACE(mode);
        put("old");
        chmodPath(path(), mode);
        EXPECT_TRUE(AtomicFile::replace(path(), "new"));
        EXPECT_EQ(modeOf(path()), mode);
        chmodPath(path(), 0600);
        EXPECT_EQ(bytes(), "new");
    }
}

TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplaced) {
    for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0)}) {
        SCOPED_TRACE(mode);
        QFile::remove(path());
        put("old");
        chmodPath(path(), mode);
        EXPECT_FALSE(AtomicFile::replace(path(), "new"));
        EXPECT_EQ(modeOf(path()), mode);
        chmodPath(path(), 0600);
        EXPECT_EQ(bytes(), "old");
    }
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    const QString real = folder() + "/real.ini";
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(real, path()));
    EXPECT_TRUE(AtomicFile::replace(path(), "through"));
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(bytes(), "through");
}

TEST_F(AtomicFileTest, FailsWithoutLeavingAnything) {
    EXPECT_FALSE(AtomicFile::replace(folder(), "x"));  // a folder is never replaced
    EXPECT_FALSE(AtomicFile::replace(folder() + "/missing/setting.ini", "x"));
    EXPECT_FALSE(AtomicFile::replace(QString(), "x"));
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_TRUE(
        QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
