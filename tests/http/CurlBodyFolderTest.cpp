// The folder of copy-as-curl bodies goes with its run, and what a killed run
// left is removed by the next one: only its own folders, nothing through a link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "http/CurlBodyFolder.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "body") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A folder as a killed run leaves it: its lock file held by no one, body files in it.
QString leftover(const QString& root, const QString& suffix) {
    const QString path = root + u'/' + CurlBodyFolder::namePrefix() + suffix;
    EXPECT_TRUE(QDir().mkpath(path));
    writeFile(path + QStringLiteral("/.lock"), {});
    writeFile(path + QStringLiteral("/body-3-secrets.bin"), "access_token=T");
    return path;
}

TEST(CurlBodyFolderTest, GoesWithItsObjectAndIsPrivate) {
    QTemporaryDir root;
    QString path;
    {
        CurlBodyFolder folder(root.path());
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(CurlBodyFolder::namePrefix()));
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        writeFile(folder.filePath(QStringLiteral("body-1-secrets.bin")));
        // A second run beside it keeps this one's folder: its lock is held.
        CurlBodyFolder second(root.path());
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("body-1-secrets.bin"))));
        EXPECT_NE(second.path(), path);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(root.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(CurlBodyFolderTest, RemovesWhatKilledRunsLeftAndNothingElse) {
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString r = root.path();
    const QString dead1 = leftover(r, QStringLiteral("aaaaaa"));
    const QString dead2 = leftover(r, QStringLiteral("bbbbbb"));

    // A live run's folder: its lock is held.
    const QString live = leftover(r, QStringLiteral("livexx"));
    const int held = open(QFile::encodeName(live + QStringLiteral("/.lock")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    // A link of the program's name to a folder elsewhere, and a link inside a leftover.
    writeFile(outside.filePath(QStringLiteral("body-9.bin")));
    writeFile(outside.filePath(QStringLiteral(".lock")), {});
    writeFile(outside.filePath(QStringLiteral("precious")));
    ASSERT_TRUE(QFile::link(outside.path(), r + u'/' + CurlBodyFolder::namePrefix() + "link"));
    const QString withLink = leftover(r, QStringLiteral("cccccc"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("precious")),
                            withLink + QStringLiteral("/body-4.bin")));
    // A folder of another name, and one with something not a file inside.
    const QString other = r + QStringLiteral("/quillo-other-aaaaaa");
    QDir().mkpath(other);
    writeFile(other + QStringLiteral("/.lock"), {});
    const QString withFolder = leftover(r, QStringLiteral("dddddd"));
    QDir().mkpath(withFolder + QStringLiteral("/sub"));

    EXPECT_EQ(CurlBodyFolder::removeLeftovers(r), 2);
    close(held);

    const struct {
        QString path;
        bool exists;
    } after[] = {
        {dead1, false},
        {dead2, false},
        {live + QStringLiteral("/body-3-secrets.bin"), true},
        {outside.filePath(QStringLiteral("body-9.bin")), true},
        {outside.filePath(QStringLiteral("precious")), true},
        {outside.filePath(QStringLiteral(".lock")), true},
        {withLink + QStringLiteral("/body-4.bin"), true},           // the link stays, not followed
        {withLink + QStringLiteral("/body-3-secrets.bin"), false},  // its own file goes
        {other + QStringLiteral("/.lock"), true},
        {withFolder + QStringLiteral("/sub"), true},
    };
    for (const auto& a : after) {
        SCOPED_TRACE(a.path.toStdString());
        EXPECT_EQ(QFileInfo(a.path).exists() || QFileInfo(a.path).isSymLink(), a.exists);
    }
}

// Root sees every user's temporary folder: another user's leftover stays.
TEST(CurlBodyFolderTest, AnotherUsersFolderStays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    QTemporaryDir root;
    const QString theirs = leftover(root.path(), QStringLiteral("theirs"));
    ASSERT_EQ(chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    EXPECT_EQ(CurlBodyFolder::removeLeftovers(root.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(theirs + QStringLiteral("/body-3-secrets.bin")));
}

}  // namespace
