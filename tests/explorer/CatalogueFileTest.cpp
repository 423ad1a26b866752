/*
 * Checks how CatalogueFile turns a catalogue on disk into a list of lines. The fixture writes
 * exact bytes to a temporary file and readLines gives back the decoded text, split at line ends,
 * from UTF-8 as well as GB18030 content. A path that cannot be read must end in a CatalogueError
 * and not in an empty list, which is the answer for an empty file. The last test puts text
 * straight into splitLines to show that it follows the same line rules.
 */
#include "explorer/CatalogueFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "explorer/CatalogueError.h"

namespace {

// googletest builds a new fixture for each test, so every test has its own folder, which
// QTemporaryDir removes afterwards.
class CatalogueFileTest : public testing::Test {
protected:
    // Reuses one file name, so each call replaces the content of the call before; read the
    // returned path before writing again.
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("quilloapi.txt"));
        QFile file(path);
        // Opened without the Text flag, so CR and LF reach the disk exactly as given.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        // The file closes as it leaves scope, which flushes its buffer before the caller opens the
        // path.
        return path;
    }

    QTemporaryDir m_dir;
};

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

// LF ends a line and takes one CR directly before it along, so "a\r\r\nb" gives "a\r" and "b". A
// final terminator adds no further line: "\n" is one empty line, "a\n\n" is "a" and an empty one.
TEST_F(CatalogueFileTest, ReadsLinesAsWritten) {
    const ReadCase cases[] = {
        {"three lines, no final terminator", "a|1\nb|2\nc|3", {"a|1", "b|2", "c|3"}},
        {"three lines, final LF", "a|1\nb|2\nc|3\n", {"a|1", "b|2", "c|3"}},
        {"CRLF", "a|1\r\nb|2\r\nc|3\r\n", {"a|1", "b|2", "c|3"}},
        {"CRLF, no final terminator", "a|1\r\nb|2\r\nc|3", {"a|1", "b|2", "c|3"}},
        {"LF and CRLF mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"empty line in the middle", "a\n\nb\n", {"a", "", "b"}},
        {"empty CRLF line in the middle", "a\r\n\r\nb", {"a", "", "b"}},
        {"empty line at the end", "a\n\n", {"a", ""}},
        {"a lone CR stays", "a\rb\nc\r", {"a\rb", "c\r"}},
        {"CR CR LF keeps one CR", "a\r\r\nb", {"a\r", "b"}},
        {"one terminator only", "\n", {""}},
        {"empty file", "", {}},
        {"spaces kept", "  x | y  \n", {"  x | y  "}},
        {"UTF-8",
         "发布状态|t/add|status|post|/wiki/发布\n",
         {QStringLiteral("发布状态|t/add|status|post|/wiki/发布")}},
        {"GB18030",
         QByteArray("\xb7\xa2\xb2\xbc\xd7\xb4\xcc\xac|t/add|status|post|/wiki/"
                    "\xb7\xa2\xb2\xbc\r\n"
                    "x|y\r\n"),
         {QStringLiteral("发布状态|t/add|status|post|/wiki/发布"), "x|y"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatalogueFile::readLines(write(c.bytes)), c.lines);
    }
}

TEST_F(CatalogueFileTest, ReadsALargeFileWhole) {
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "method " + QByteArray::number(i) + "|m/" + QByteArray::number(i) +
                 "|a=&b|get|/doc/" + QByteArray::number(i) + "\r\n";
    const QStringList lines = CatalogueFile::readLines(write(bytes));
    // Stops here on a wrong count, because first, at and last need a filled list.
    ASSERT_EQ(lines.size(), 100000);
    EXPECT_EQ(lines.first(), QStringLiteral("method 0|m/0|a=&b|get|/doc/0"));
    // A line from the middle would reveal text lost or doubled between the two ends.
    EXPECT_EQ(lines.at(54321), QStringLiteral("method 54321|m/54321|a=&b|get|/doc/54321"));
    EXPECT_EQ(lines.last(), QStringLiteral("method 99999|m/99999|a=&b|get|/doc/99999"));
}

TEST_F(CatalogueFileTest, PathThatCannotBeReadThrowsNamingIt) {
    const QString folder = m_dir.filePath(QStringLiteral("quilloapi.txt"));
    // A folder with the catalogue's name exists but cannot be read as a file, unlike the missing
    // path below.
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        CatalogueFile::readLines(folder);
        FAIL() << "a folder read as a catalogue";
    } catch (const CatalogueError& e) {
        EXPECT_TRUE(e.message().contains(folder)) << e.what();
    }
    EXPECT_THROW(CatalogueFile::readLines(m_dir.filePath(QStringLiteral("missing.txt"))),
                 CatalogueError);
}

TEST_F(CatalogueFileTest, FileWithoutReadPermissionThrows) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
    const QString path = write("a|b|c|d|e\n");
    // Leaves the owner write permission alone, so opening for reading fails although the file
    // exists.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_THROW(CatalogueFile::readLines(path), CatalogueError);
}

TEST(CatalogueSplitLines, MatchesTheFileRules) {
    // A null string gives no lines at all, just as an empty file does.
    EXPECT_EQ(CatalogueFile::splitLines(QString()), QStringList());
    EXPECT_EQ(CatalogueFile::splitLines(QStringLiteral("x\r\ny")), QStringList({"x", "y"}));
    EXPECT_EQ(CatalogueFile::splitLines(QStringLiteral("\r\n\r\n")), QStringList({"", ""}));
    EXPECT_EQ(CatalogueFile::splitLines(QStringLiteral("\r")), QStringList({"\r"}));
}

}  // namespace
