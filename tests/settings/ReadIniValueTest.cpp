#include "SettingsFile.h"

#include "settings/Module_ini.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>
#include <optional>

namespace {

// These constants are initialised from top to bottom, and the tables below copy them during their
// own initialisation, so they must stay above the tables.
const QString kSection = QStringLiteral("Quillo");
const QString kKey = QStringLiteral("App_Key");
const QString kDefault = QStringLiteral("dflt");

QByteArray repeated(const QByteArray& unit, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

const char kWithZero[] = "[Quillo]\nApp_Key=ab\0cd\n";
// The explicit length keeps the zero byte in the middle and leaves out the one that ends the
// literal. Built from the pointer alone, the array would stop after "ab".
const QByteArray withZero(kWithZero, sizeof kWithZero - 1);

// The section and key are what the caller asks for, and may be spelled differently from the names
// in the file.
struct FoundCase {
    const char* name;
    QByteArray file;
    QString section;
    QString key;
    QString expected;
};

// Keys that are present with a value: the value comes back and the file stays as it was.
const FoundCase kFoundCases[] = {
    {"plain", "[Quillo]\nApp_Key=abc\n", kSection, kKey, "abc"},
    {"names ignore case", "[QUILLO]\napp_key=abc\n", kSection, kKey, "abc"},
    {"caller's names in other case", "[Quillo]\nApp_Key=abc\n", "quillo", "APP_KEY", "abc"},
    {"non-ASCII letters of a key match as written", "[Quillo]\n\xC3\x84pfel=1\n", kSection,
     "\u00C4PFEL", "1"},
    {"spaces around everything", "  [ Quillo ]  \n  App_Key  =   abc def   \n", kSection, kKey,
     "abc def"},
    {"tabs around the value", "[Quillo]\n\tApp_Key\t=\tabc\t\n", kSection, kKey, "abc"},
    {"double quotes removed", "[Quillo]\nApp_Key=\"  abc  \"\n", kSection, kKey, "  abc  "},
    {"single quotes removed", "[Quillo]\nApp_Key='abc'\n", kSection, kKey, "abc"},
    {"only one pair removed", "[Quillo]\nApp_Key=\"\"abc\"\"\n", kSection, kKey, "\"abc\""},
    {"unmatched quote kept", "[Quillo]\nApp_Key=\"abc'\n", kSection, kKey, "\"abc'"},
    {"lone quote kept", "[Quillo]\nApp_Key=\"\n", kSection, kKey, "\""},
    {"equals sign inside the value", "[Quillo]\nApp_Key=a=b\n", kSection, kKey, "a=b"},
    {"CRLF line ends", "[Quillo]\r\nApp_Key=abc\r\nx=1\r\n", kSection, kKey, "abc"},
    {"no final line break", "[Quillo]\nApp_Key=abc", kSection, kKey, "abc"},
    {"byte-order mark", "\xEF\xBB\xBF[Quillo]\nApp_Key=abc\n", kSection, kKey, "abc"},
    {"same key in another section ignored", "[Other]\nApp_Key=x\n[Quillo]\nApp_Key=abc\n[Z]\n",
     kSection, kKey, "abc"},
    {"first of repeated keys", "[Quillo]\nApp_Key=first\nApp_Key=second\n", kSection, kKey,
     "first"},
    {"comment lines are not keys", "[Quillo]\n;App_Key=semi\n#App_Key=hash\nApp_Key=abc\n",
     kSection, kKey, "abc"},
    {"key that only starts alike", "[Quillo]\nApp_Key2=no\nApp_Key=abc\n", kSection, kKey, "abc"},
    {"UTF-8 value", "[Quillo]\nApp_Key=\xE4\xB8\xAD\xE6\x96\x87\n", kSection, kKey, "\u4E2D\u6587"},
    {"GB18030 file", "; \xD6\xD0\xCE\xC4\n[Quillo]\nApp_Key=\xD6\xD0\xCE\xC4\n", kSection, kKey,
     "\u4E2D\u6587"},
    // 乚 is 81 5D in GB18030: its second byte is "]" and closes nothing.
    {"GB18030 section name with \"]\" as a second byte", "[\x81\x5D]\nApp_Key=abc\n", "\u4E5A",
     kKey, "abc"},
    {"GB18030 section name with \"]\" as a second byte, after another character",
     "[\xD6\xD0\x81\x5D]\nApp_Key=abc\n", "\u4E2D\u4E5A", kKey, "abc"},
    {"stops at a zero byte", withZero, kSection, kKey, "ab"},
    {"Ctrl-Z ends the value", "[Quillo]\nApp_Key=abc\x1A\n", kSection, kKey, "abc"},
    {"Ctrl-Z: spaces before it dropped, the rest not read", "[Quillo]\nApp_Key= abc \x1A def\n",
     kSection, kKey, "abc"},
    {"Ctrl-Z after a quoted value", "[Quillo]\nApp_Key=\"a b\"\x1A\n", kSection, kKey, "a b"},
    {"the next line after a Ctrl-Z reads as usual", "[Quillo]\nApp_Key=abc\x1A\nuid=1\n", kSection,
     "uid", "1"},
    {"2000 single-byte characters give 1439", "[Quillo]\nApp_Key=" + repeated("x", 2000) + "\n",
     kSection, kKey, QString(1439, QLatin1Char('x'))},
    {"exactly 1439 bytes kept whole", "[Quillo]\nApp_Key=" + repeated("y", 1439) + "\n", kSection,
     kKey, QString(1439, QLatin1Char('y'))},
    {"three-byte UTF-8 cut between characters",
     "[Quillo]\nApp_Key=" + repeated("\xE4\xB8\xAD", 600) + "\n", kSection, kKey,
     QString(479, QChar(0x4E2D))},
    {"cut falls inside a character after one ASCII byte",
     "[Quillo]\nApp_Key=x" + repeated("\xE4\xB8\xAD", 600) + "\n", kSection, kKey,
     "x" + QString(479, QChar(0x4E2D))},
    {"two-byte UTF-8 cut between characters",
     "[Quillo]\nApp_Key=" + repeated("\xC3\xA9", 1000) + "\n", kSection, kKey,
     QString(719, QChar(0xE9))},
    // A line ends at CR, LF or CRLF, also in the middle of a file with other line ends.
    {"lone CR ends the line before", "[Quillo]\nApp_Key=abc\rApp_Secret=def\nuid=1\n", kSection,
     kKey, "abc"},
    {"lone CR ends the line after", "[Quillo]\nApp_Key=abc\rApp_Secret=def\nuid=1\n", kSection,
     "App_Secret", "def"},
    {"CR-only file", "[Other]\rApp_Key=x\r[Quillo]\ruid=1\rApp_Key=abc\r", kSection, kKey, "abc"},
    {"CR-only file, last line without CR", "[Quillo]\ruid=1\rApp_Key=abc", kSection, kKey, "abc"},
    // The line's encoding is decided before the cut: a long line with one bad byte
    // stays UTF-8 however long it is.
    {"long UTF-8 value with a bad byte is cut as UTF-8",
     "[Quillo]\nApp_Key=" + repeated("\xE4\xB8\xAD", 480) + "\xFF\n", kSection, kKey,
     QString(479, QChar(0x4E2D))},
    {"short UTF-8 value with a bad byte",
     "[Quillo]\nApp_Key=" + repeated("\xE4\xB8\xAD", 300) + "\xFF\n", kSection, kKey,
     QString(300, QChar(0x4E2D)) + QChar(0xFFFD)},
    {"long GB18030 line cut as GB18030", "[Quillo]\nApp_Key=x" + repeated("\xD6\xD0", 1000) + "\n",
     kSection, kKey, "x" + QString(719, QChar(0x4E2D))},
    {"GB18030 double-byte cut between characters",
     "[Quillo]\nApp_Key=" + repeated("\xD6\xD0", 1000) + "\n", kSection, kKey,
     QString(719, QChar(0x4E2D))},
};

class ReadIniValueTest : public SettingsFile {};

// The long values in the table show a limit of 1439 bytes of the file's own encoding, cut back to
// a whole character. Three-byte characters give 479, since 479 * 3 = 1437 and one more would need
// 1440. Two-byte ones give 719, which is 1438 bytes. With a leading "x", 719 GB18030 characters
// fill the 1439 exactly. The bad byte after 480 characters lies beyond the cut and vanishes, while
// after 300 it is kept as U+FFFD.
TEST_F(ReadIniValueTest, PresentValuesComeBackAndLeaveTheFileAlone) {
    for (const FoundCase& c : kFoundCases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        // No expected value equals kDefault, so a read that wrongly falls back to the default
        // cannot pass.
        EXPECT_EQ(Module_ini::ReadIniValue(c.section, c.key, kDefault), c.expected);
        // A read can also write, so the bytes are compared to show that spelling, quotes, line
        // ends and encoding were not normalised on the way.
        EXPECT_EQ(bytes(), c.file);
    }
}

// The "after" bytes are the whole file once the read is done. They show where the default lands:
// in place on an existing line, at the end of an existing section, or in a new section at the end
// of the file.
struct MissingCase {
    const char* name;
    std::optional<QByteArray> file;  // nullopt: no file at all
    QString defaultValue;
    QByteArray after;
};

// Keys that are missing or empty: the default comes back and is written to the file.
const MissingCase kMissingCases[] = {
    {"no file", std::nullopt, kDefault, "[Quillo]\nApp_Key=dflt\n"},
    {"empty file", QByteArray(""), kDefault, "[Quillo]\nApp_Key=dflt\n"},
    {"no section", QByteArray("[Other]\nApp_Key=x\n"), kDefault,
     "[Other]\nApp_Key=x\n[Quillo]\nApp_Key=dflt\n"},
    {"no key", QByteArray("[Quillo]\nother=1\n"), kDefault, "[Quillo]\nother=1\nApp_Key=dflt\n"},
    {"empty value", QByteArray("[Quillo]\nApp_Key=\nb=2\n"), kDefault,
     "[Quillo]\nApp_Key=dflt\nb=2\n"},
    {"empty value, empty default", QByteArray("[Quillo]\nApp_Key=\nb=2\n"), QString(),
     "[Quillo]\nApp_Key=\nb=2\n"},
    {"only spaces: they stay before the value", QByteArray("[Quillo]\nApp_Key=   \n"), kDefault,
     "[Quillo]\nApp_Key=   dflt\n"},
    {"spaces around the equals sign stay", QByteArray("[Quillo]\ncode = \nApp_Key = \n"), kDefault,
     "[Quillo]\ncode = \nApp_Key = dflt\n"},
    {"a Ctrl-Z before anything", QByteArray("[Quillo]\nApp_Key=\x1A\n"), kDefault,
     "[Quillo]\nApp_Key=dflt\x1A\n"},
    {"empty quotes", QByteArray("[Quillo]\nApp_Key=\"\"\n"), kDefault, "[Quillo]\nApp_Key=dflt\n"},
    {"name without equals sign", QByteArray("[Quillo]\nApp_Key\n"), kDefault,
     "[Quillo]\nApp_Key=dflt\n"},
    {"UTF-8 default", std::nullopt, QStringLiteral("\u4E2D\u6587"),
     "[Quillo]\nApp_Key=\xE4\xB8\xAD\xE6\x96\x87\n"},
};

TEST_F(ReadIniValueTest, MissingOrEmptyKeysGiveTheDefaultAndWriteItBack) {
    for (const MissingCase& c : kMissingCases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that starts with no file would find the one left by the case before
        // it.
        QFile::remove(path());
        if (c.file) put(*c.file);
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, kKey, c.defaultValue), c.defaultValue);
        EXPECT_EQ(bytes(), c.after);
    }
}

// Each read finds its key missing and adds a line such as "baseUrl=", the first one creating the
// file and the section as well. The order of the reads thus becomes the order of the lines.
TEST_F(ReadIniValueTest, FirstRunCreatesTheElevenStartUpKeysInReadingOrder) {
    const char* const keys[] = {"baseUrl",    "authorizeUrl", "tokenUrl", "App_Key",
                                "App_Secret", "redirect_uri", "code",     "access_Token",
                                "expires",    "remind",       "uid"};
    QByteArray expected = "[Quillo]\n";
    for (const char* key : keys) {
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, QString::fromLatin1(key), QString()),
                  QString());
        expected += QByteArray(key) + "=\n";
    }
    EXPECT_EQ(bytes(), expected);
    // No secret has a value yet, so this mode comes from how the file is created, not from
    // tightening a file that holds a secret.
    EXPECT_EQ(modeOf(path()), 0600u);

    // A second start-up finds every key and changes nothing.
    for (const char* key : keys) {
        // The keys are now present but empty. That still gives the default, and putting an empty
        // default on an empty key must neither change the line nor add a second one.
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, QString::fromLatin1(key), QString()),
                  QString());
    }
    EXPECT_EQ(bytes(), expected);
}

// An old editor's file with CR line ends only: start-up finds every key and
// appends nothing.
TEST_F(ReadIniValueTest, StartUpOverACrOnlyFileChangesNothing) {
    const char* const keys[] = {"baseUrl",    "authorizeUrl", "tokenUrl", "App_Key",
                                "App_Secret", "redirect_uri", "code",     "access_Token",
                                "expires",    "remind",       "uid"};
    // Each key gets its own value, such as "baseUrl=v_baseUrl", so a value taken from the wrong
    // line shows. If CR did not end a line, the whole file would be a single line, the keys would
    // not be found and the reads would append them.
    QByteArray file = "[Quillo]\r";
    for (const char* key : keys) file += QByteArray(key) + "=v_" + key + "\r";
    file += "[Other]\rk=1\r";
    put(file);
    for (const char* key : keys) {
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, QString::fromLatin1(key), QString()),
                  QStringLiteral("v_") + QString::fromLatin1(key));
    }
    EXPECT_EQ(bytes(), file);
}

// Names fold as the narrow code page folds them: ASCII letters only. A name
// that matches only by Unicode case folding is another name, so the read gives
// the default and adds the key.
TEST_F(ReadIniValueTest, NamesFoldOnlyAsciiLetters) {
    struct Case {
        const char* name;
        QByteArray line;
        QString key;
        bool found;
    };
    // Two of the lines are split into adjacent literals because a hex escape takes in every hex
    // digit that follows. Written in one piece, \xAA before "ey" would be read as \xAAe, and \xB1
    // before "d" as \xB1d.
    const Case cases[] = {
        {"ASCII letters fold", "aPP_kEY=v", "App_Key", true},
        {"KELVIN SIGN in the file is not K",
         "App_\xE2\x84\xAA"
         "ey=v",
         "App_Key", false},
        {"KELVIN SIGN asked for is not K", "App_Key=v", "App_\u212Aey", false},
        {"LONG S is not s", "acce\xC5\xBF\xC5\xBF_Token=v", "access_Token", false},
        {"Latin-1 letters do not fold", "\xC3\x84pfel=v", "\u00E4pfel", false},
        {"non-ASCII spelled the same matches", "\xC3\xA4PFEL=v", "\u00E4pfel", true},
        {"dotless i is not i",
         "u\xC4\xB1"
         "d=v",
         "uid", false},
        {"GB18030 name matches its characters", "\xD6\xD0\xCE\xC4=v", "\u4E2D\u6587", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = "[Quillo]\n" + c.line + "\n";
        put(file);
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, c.key, kDefault), c.found ? "v" : kDefault);
        // When the names differ, the old line stays and the asked-for name is added below it in
        // UTF-8. With the KELVIN SIGN in the file, for example, the line "App_Key=dflt" joins the
        // one already there.
        EXPECT_EQ(bytes(), c.found ? file : file + c.key.toUtf8() + "=dflt\n");
    }
}

TEST_F(ReadIniValueTest, ValueEditedWhileRunningIsSeenByTheNextRead) {
    put("[Quillo]\ncustomPicPATH=/a\n");
    EXPECT_EQ(Module_ini::ReadIniValue(kSection, "customPicPATH", "/dflt"), "/a");
    // Both versions of the file have the same length and are written moments apart, so a cache
    // that compared size and a coarse time stamp could miss the change.
    put("[Quillo]\ncustomPicPATH=/b\n");
    EXPECT_EQ(Module_ini::ReadIniValue(kSection, "customPicPATH", "/dflt"), "/b");
}

TEST_F(ReadIniValueTest, ReadOnlyFileGivesTheDefaultAndStaysUnchanged) {
    const QByteArray original = "[Quillo]\nApp_Key=\n";
    put(original);
    // The key is empty, so each read has a default to write back. The folder stays writable, and
    // renaming a new file over this one needs permission on the folder, not on the file. The mode
    // of the file has to be respected for its own sake.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0444), 0);
    // The second read shows that a refused write leaves nothing behind that changes the next
    // answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, kKey, kDefault), kDefault);
    }
    EXPECT_EQ(bytes(), original);
    EXPECT_EQ(modeOf(path()), 0444u);
}

TEST_F(ReadIniValueTest, UnwritableFolderGivesTheDefaultAndCreatesNothing) {
    struct Place {
        const char* name;
        QString settingsPath;
    };
    const QString plainFile = folder() + "/plain";
    QFile marker(plainFile);
    // This makes a real file, so that a path below it cannot exist or be created.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const Place places[] = {
        {"missing folder", folder() + "/missing/setting.ini"},
        {"parent is a file", plainFile + "/setting.ini"},
        {"no path set", QString()},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // Replaces the path chosen by SetUp; the next test's SetUp sets a new one, so nothing has
        // to be restored here.
        Module_ini::SetSettingsPath(p.settingsPath);
        EXPECT_EQ(Module_ini::ReadIniValue(kSection, kKey, kDefault), kDefault);
        // The read has already tried to store the default; this covers the direct write as well.
        // Both have to return normally without creating the file.
        Module_ini::WriteIniValue(kSection, kKey, "v");
        EXPECT_FALSE(QFile::exists(p.settingsPath));
    }
}

// Root writes into read-only folders, so as root the reads run in a child
// that has given up its privileges.
TEST_F(ReadIniValueTest, ReadOnlyFolderGivesTheDefaultAndCreatesNothing) {
    // Mode 0555 lets any user list and enter the folder but not create files in it. The child
    // below needs that access after it has changed its user.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0555), 0);
    // The second call would differ if the first had stored something or had kept a failure.
    const auto readTwice = [] {
        return Module_ini::ReadIniValue(kSection, kKey, kDefault) == kDefault &&
               Module_ini::ReadIniValue(kSection, kKey, kDefault) == kDefault;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(readTwice());
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must end in _exit: returning would run the rest of the tests twice and let the
        // child delete the temporary folder the parent still uses. Its result travels in the exit
        // code, since a failed expectation in the child would not reach the parent.
        if (child == 0) {
            // The group goes first, because a process that has given up root as its user may no
            // longer change its group.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : readTwice() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only after a normal exit; a child killed by a signal has
        // none.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop privileges, 1: wrong value";
    }
    EXPECT_FALSE(exists());
    // Gives the owner write permission back before the fixture removes the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
}

TEST_F(ReadIniValueTest, FolderAtTheSettingsPathReadsAsEmptyAndIsLeftAlone) {
    ASSERT_TRUE(QDir().mkdir(path()));
    // A folder cannot be opened as a settings file, so the key counts as missing. The default is
    // not empty, so there is something to write back, and that write must not replace the folder.
    EXPECT_EQ(Module_ini::ReadIniValue(kSection, kKey, kDefault), kDefault);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

}  // namespace
