/*
 * Checks reading and replacing a settings file on a POSIX file system: which states a read
 * reports, which mode a written file ends up with, and when a replacement is refused. Tests work
 * inside the fixture's folder, where path() names the settings file. They set up a file, link or
 * mode, call AtomicFile, then inspect mode, bytes and folder listing. After a refusal the old
 * content must be intact and no helper file may remain.
 */
#include "SettingsFile.h"

#include "settings/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AtomicFileTest : public SettingsFile {
protected:
    // Returns void because the ASSERT macros need that; a failed chmod ends this helper but not
    // the test that called it.
    static void chmodPath(const QString& p, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
    }
};

TEST_F(AtomicFileTest, ReadTellsMissingFromUnreadable) {
    EXPECT_EQ(AtomicFile::read(path()).state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(folder() + "/no/such/file").state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(QString()).state, AtomicFile::State::Missing);
    EXPECT_EQ(AtomicFile::read(folder()).state, AtomicFile::State::Unreadable);

    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    const QString fifo = folder() + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(AtomicFile::read(fifo).state, AtomicFile::State::Unreadable);  // and does not hang

    // 196625 bytes: three blocks of 64 KiB and 17 more, so a reader that stops after one block or
    // drops a short last one fails.
    const QByteArray big(3 * 65536 + 17, '\xAB');
    put(big);
    const AtomicFile::Contents contents = AtomicFile::read(path());
    EXPECT_EQ(contents.state, AtomicFile::State::Present);
    EXPECT_EQ(contents.bytes, big);
}

TEST_F(AtomicFileTest, NewFileIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // Without this the second round would find the file of the first and test keeping a mode,
        // not creating one.
        QFile::remove(path());
        // The umask belongs to the whole process, so it is put back before any check can report.
        const mode_t old = ::umask(mask);
        const bool ok = AtomicFile::replace(path(), "secret");
        ::umask(old);
        EXPECT_TRUE(ok);
        EXPECT_EQ(modeOf(path()), 0600u);
        EXPECT_EQ(bytes(), "secret");
    }
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsMode) {
    // 0200 lets the owner write but not read, so the replacement must not depend on reading the
    // old file.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0200)}) {
        SCOPED_TRACE(mode);
        put("old");
        chmodPath(path(), mode);
        EXPECT_TRUE(AtomicFile::replace(path(), "new"));
        EXPECT_EQ(modeOf(path()), mode);
        // Makes the file readable again for bytes(), which a mode of 0200 would prevent.
        chmodPath(path(), 0600);
        EXPECT_EQ(bytes(), "new");
    }
}

TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplaced) {
    // None of these modes has the owner's write bit. A rename needs rights on the folder only and
    // would succeed, so replace() has to refuse by itself.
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
    // A plain rename onto path() would have put a regular file where the link was.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(bytes(), "through");
}

// A link whose target does not exist yet is written through too: the target
// is created (0600) and the link stays. A link that leads nowhere it could be
// written (a missing folder, a loop) is refused and left as it was.
TEST_F(AtomicFileTest, DanglingLinkIsWrittenThroughOrLeftAlone) {
    ASSERT_TRUE(QDir(folder()).mkpath("app"));
    ASSERT_TRUE(QDir(folder()).mkpath("real"));
    const QString link = folder() + "/app/setting.ini";
    const QString target = folder() + "/real/target.ini";
    // A relative target is resolved from the link's own folder, app, and not from the working
    // directory.
    ASSERT_EQ(::symlink("../real/target.ini", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(AtomicFile::replace(link, "through"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(modeOf(target), 0600u);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "through");

    const struct {
        const char* name;
        const char* linkTo;
    } refused[] = {{"target folder missing", "../gone/target.ini"}, {"loop", "loop.ini"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Both cases reuse this name: the first link points into a folder that does not exist, the
        // second at itself.
        const QString other = folder() + "/app/loop.ini";
        QFile::remove(other);
        ASSERT_EQ(::symlink(r.linkTo, QFile::encodeName(other).constData()), 0);
        EXPECT_FALSE(AtomicFile::replace(other, "x"));
        // readlink adds no terminating NUL, so the buffer starts zeroed and its last byte is held
        // back.
        char buffer[256] = {};
        ASSERT_GT(::readlink(QFile::encodeName(other).constData(), buffer, sizeof buffer - 1), 0);
        EXPECT_STREQ(buffer, r.linkTo);
    }
    // The missing folder must not be created just to make the write succeed.
    EXPECT_FALSE(QFileInfo::exists(folder() + "/gone"));
    // QDir::System is needed for Qt to list links whose target cannot be reached. Any leftover
    // temporary file would appear here as well.
    EXPECT_EQ(QDir(folder() + "/app")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"loop.ini", "setting.ini"}));
}

// Another user's file would become ours by the rename: refused, and the file
// keeps its bytes and its owner. Needs root to give the file to someone else.
TEST_F(AtomicFileTest, AnotherUsersFileIsNotTakenOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    put("[Quillo]\nApp_Secret=s\n");
    // File and folder are opened to everyone, so permissions alone would let the child write and
    // ownership is the remaining reason to refuse.
    chmodPath(path(), 0666);
    chmodPath(folder(), 0777);
    // Giving up root cannot be undone, so it happens in a child process and the test itself stays
    // root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. The
        // child leaves through _exit, which skips destructors and test teardown that belong to the
        // parent.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : AtomicFile::replace(path(), "taken") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop privileges, 1: written";
    chmodPath(folder(), 0700);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(bytes(), "[Quillo]\nApp_Secret=s\n");
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"setting.ini"});
}

TEST_F(AtomicFileTest, FailsWithoutLeavingAnything) {
    EXPECT_FALSE(AtomicFile::replace(folder(), "x"));  // a folder is never replaced
    EXPECT_FALSE(AtomicFile::replace(folder() + "/missing/setting.ini", "x"));
    EXPECT_FALSE(AtomicFile::replace(QString(), "x"));
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    // Hidden entries are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_TRUE(
        QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
