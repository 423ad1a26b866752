/*
 * Checks three path helpers: cutting one trailing separator, finding the folder of the running
 * executable, and telling an existing file from a folder or a missing path. The separator test is
 * a table of plain strings that touches no disk. The executable test compares with a folder
 * compiled in as QUILLO_TEST_BIN_DIR, and the file test builds real files, folders and links in a
 * temporary folder.
 */
#include "QtPrinters.h"
#include "settings/AppFolder.h"
#include "settings/FileFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// At most one character goes, so "//" becomes "/" and a bare root becomes empty. A backslash
// counts too, but in "/a\/" the cut stops after the final slash.
TEST(AppFolderTest, DropsOneTrailingSeparator) {
    const struct {
        QString folder;
        QString expected;
    } cases[] = {
        {"/opt/tools/", "/opt/tools"},
        {"/opt/tools", "/opt/tools"},
        {"D:\\tools", "D:\\tools"},
        {"D:\\tools\\", "D:\\tools"},
        {"C:\\", "C:"},
        {"/", ""},
        {"//", "/"},
        {"\\\\", "\\"},
        {"/a\\/", "/a\\"},
        {"", ""},
        {"/\u5DE5\u5177/", "/\u5DE5\u5177"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(AppFolder::withoutTrailingSeparator(c.folder), c.expected);
    }
}

TEST(GetAppPathTest, IsTheFolderOfTheRunningExecutable) {
    const QString expected = QFileInfo(QStringLiteral(QUILLO_TEST_BIN_DIR)).canonicalFilePath();
    // Both sides are made canonical, so a symbolic link somewhere in the build path does not make
    // equal folders differ.
    EXPECT_EQ(QFileInfo(Module_func::GetAppPath()).canonicalFilePath(), expected);
    EXPECT_FALSE(Module_func::GetAppPath().endsWith('/'));

    // The path was first asked for without an application object; from here one exists, and the
    // answer must be the same. QCoreApplication keeps references to argc and argv, so they are
    // declared before it and outlive it.
    int argc = 1;
    char name[] = "settings_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(QFileInfo(Module_func::GetAppPath()).canonicalFilePath(), expected);
}

TEST(IsFileExistTest, TrueOnlyForAnExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.txt");
    const QString empty = dir.filePath("empty");
    const QString sub = dir.filePath("sub");
    // Each QFile closes at the end of its pass, so the cases below see "a.txt" with one byte and
    // "empty" with none.
    for (const QString& p : {file, empty}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (p == file) f.write("x");
    }
    ASSERT_TRUE(QDir().mkdir(sub));
    ASSERT_TRUE(QFile::link(file, dir.filePath("toFile")));
    ASSERT_TRUE(QFile::link(sub, dir.filePath("toFolder")));
    // A symbolic link can be made to a target that does not exist; "gone" is never created.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));

    const struct {
        const char* name;
        QString path;
        bool expected;
    } cases[] = {
        {"file", file, true},
        {"empty file", empty, true},
        {"link to a file", dir.filePath("toFile"), true},
        {"folder", sub, false},
        {"link to a folder", dir.filePath("toFolder"), false},
        {"dangling link", dir.filePath("dangling"), false},
        {"missing", dir.filePath("missing"), false},
        {"file with a trailing slash", file + "/", false},
        {"below a file", file + "/x", false},
        {"empty path", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Module_func::IsFileExist(c.path), c.expected);
    }
}

}  // namespace
