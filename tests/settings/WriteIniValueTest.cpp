#include "SettingsFile.h"

#include "settings/IniText.h"
#include "settings/Module_ini.h"
#include "text/NarrowText.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace {

// Comments, another section, a key spelled with spaces, a GB18030 comment,
// CRLF line ends and no final line break: all of it must survive every write.
const QByteArray kFixture =
    "; Quillo bench settings\r\n"
    "# \xD6\xD0\xCE\xC4 comment\r\n"
    "[Other]\r\n"
    "App_Key=other-section\r\n"
    "\r\n"
    "[Quillo]\r\n"
    "baseUrl = http://127.0.0.1:8460/{0}.json\r\n"
    "App_Key=old\r\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Last]\r\n"
    "x=1";

// The fixture with one stretch replaced; the stretch must occur exactly once.
QByteArray fixtureWith(const QByteArray& from, const QByteArray& to) {
    EXPECT_EQ(kFixture.count(from), 1) << from.constData();
    QByteArray out = kFixture;
    return out.replace(from, to);
}

struct WriteCase {
    const char* name;
    QString section;
    QString key;
    QString value;
    QByteArray expected;
};

class WriteIniValueTest : public SettingsFile {};

TEST_F(WriteIniValueTest, ChangesOnlyTheLinesOfTheKey) {
    const WriteCase cases[] = {
        {"replace in place", "Quillo", "App_Key", "new",
         fixtureWith("App_Key=old\r\n", "App_Key=new\r\n")},
        {"replace keeps the file's spelling of the key", "QUILLO", "app_key", "new",
         fixtureWith("App_Key=old\r\n", "App_Key=new\r\n")},
        {"replace keeps the spaces around the equals sign", "Quillo", "baseUrl", "http://h/{0}",
         fixtureWith("baseUrl = http://127.0.0.1:8460/{0}.json\r\n", "baseUrl = http://h/{0}\r\n")},
        {"replace with empty", "Quillo", "App_Key", "",
         fixtureWith("App_Key=old\r\n", "App_Key=\r\n")},
        {"replace with UTF-8", "Quillo", "App_Key", "\u4E2D\u6587",
         fixtureWith("App_Key=old\r\n", "App_Key=\xE4\xB8\xAD\xE6\x96\x87\r\n")},
        {"value written as given, spaces and quotes too", "Quillo", "App_Key", " \"a b\" ",
         fixtureWith("App_Key=old\r\n", "App_Key= \"a b\" \r\n")},
        {"new key after the section's last key, CRLF", "Quillo", "code", "c1",
         fixtureWith("App_Key=old\r\n", "App_Key=old\r\ncode=c1\r\n")},
        {"new key in a section without a final line break", "Last", "y", "2",
         fixtureWith("x=1", "x=1\r\ny=2")},
        {"new section at the end", "New", "k", "v", kFixture + "\r\n[New]\r\nk=v"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        put(kFixture);
        Module_ini::WriteIniValue(c.section, c.key, c.value);
        EXPECT_EQ(bytes(), c.expected);
    }
}

TEST_F(WriteIniValueTest, PlacesNewLinesAsTheFileAlreadyLooks) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"LF file gets LF", "[Quillo]\na=1\n", "[Quillo]\na=1\nk=v\n"},
        {"before blank lines and comments", "[Quillo]\na=1\n\n; note\n\n[Other]\nb=2\n",
         "[Quillo]\na=1\nk=v\n\n; note\n\n[Other]\nb=2\n"},
        {"section without keys", "[Quillo]\n\n[Other]\n", "[Quillo]\nk=v\n\n[Other]\n"},
        {"section header is the last line", "[Quillo]", "[Quillo]\nk=v"},
        {"new section after a final line break", "[Other]\nb=2\n", "[Other]\nb=2\n[Quillo]\nk=v\n"},
        {"bare key name gets its value", "[Quillo]\r\nk\r\n", "[Quillo]\r\nk=v\r\n"},
        {"only the first of repeated keys", "[Quillo]\nk=1\nk=2\n", "[Quillo]\nk=v\nk=2\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Quillo]\nk=1\n", "\xEF\xBB\xBF[Quillo]\nk=v\n"},
        {"GB18030 section name", "[\xD6\xD0\xCE\xC4]\nk=1\n[Quillo]\n",
         "[\xD6\xD0\xCE\xC4]\nk=1\n[Quillo]\nk=v\n"},
        // CR ends a line too: new keys land in their section and take the file's line end.
        {"CR-only file gets CR, inside its section", "[Quillo]\ra=1\r[Other]\rb=2\r",
         "[Quillo]\ra=1\rk=v\r[Other]\rb=2\r"},
        {"CR-only file, new section", "[Other]\rb=2\r", "[Other]\rb=2\r[Quillo]\rk=v\r"},
        {"CR-only file without a final CR", "[Quillo]\ra=1", "[Quillo]\ra=1\rk=v"},
        {"replace keeps a lone CR and the other line ends",
         "[Quillo]\nApp_Key=abc\rk=def\r\nuid=1\n", "[Quillo]\nApp_Key=abc\rk=v\r\nuid=1\n"},
        {"replace before a lone CR", "[Quillo]\nk=abc\rApp_Secret=def\n",
         "[Quillo]\nk=v\rApp_Secret=def\n"},
        {"mixed file takes its first line end", "[Quillo]\r\na=1\rb=2\n",
         "[Quillo]\r\na=1\rb=2\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.before);
        Module_ini::WriteIniValue("Quillo", "k", "v");
        EXPECT_EQ(bytes(), c.after);
    }
}

// A value the key already holds: the file is not even replaced, however the
// line is spelt (spaces around "=", quotes).
TEST_F(WriteIniValueTest, TheSameValueAgainLeavesTheFileUntouched) {
    const struct {
        const char* name;
        QByteArray file;
        QString key;
        QString value;
    } cases[] = {
        {"spaces around the equals sign", "[Quillo]\r\ncustomPicPATH = D:\\pics\\a.png\r\n",
         "customPicPATH", "D:\\pics\\a.png"},
        {"empty value after spaces", "[Quillo]\ncode = \n", "code", ""},
        {"quoted value", "[Quillo]\nApp_Key=\"abc\"\n", "App_Key", "abc"},
        {"value before a Ctrl-Z", "[Quillo]\nApp_Key=abc\x1A\n", "App_Key", "abc"},
        {"key in other letter case", "[quillo]\napp_key=abc\n", "App_Key", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
        Module_ini::WriteIniValue("Quillo", c.key, c.value);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
        EXPECT_EQ(bytes(), c.file);
        EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by a copy
    }
}

// A changed value keeps the spaces the line had around "=" and after the value.
TEST_F(WriteIniValueTest, AChangedValueKeepsTheLinesSpacing) {
    const struct {
        const char* name;
        QByteArray file;
        QByteArray after;
    } cases[] = {
        {"spaces on both sides", "[Quillo]\ncode = old\n", "[Quillo]\ncode = new\n"},
        {"tab and trailing spaces", "[Quillo]\ncode\t=\told  \r\n", "[Quillo]\ncode\t=\tnew  \r\n"},
        {"empty value after a space", "[Quillo]\ncode = \n", "[Quillo]\ncode = new\n"},
        {"quotes are not kept", "[Quillo]\ncode = \"old\"\n", "[Quillo]\ncode = new\n"},
        {"what follows a Ctrl-Z stays", "[Quillo]\ncode=old\x1Ajunk\n",
         "[Quillo]\ncode=new\x1Ajunk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        Module_ini::WriteIniValue("Quillo", "code", "new");
        EXPECT_EQ(bytes(), c.after);
        EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "code", "d"), "new");
    }
}

TEST_F(WriteIniValueTest, WritesSeeEachOtherAndReadBack) {
    Module_ini::WriteIniValue("Quillo", "customPicPATH", "/home/u/\u56FE\u7247/a.png");
    Module_ini::WriteIniValue("Quillo", "customPicPATH", "/home/u/b.png");
    Module_ini::WriteIniValue("Other", "customPicPATH", "/x");
    EXPECT_EQ(bytes(), "[Quillo]\ncustomPicPATH=/home/u/b.png\n[Other]\ncustomPicPATH=/x\n");
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "customPicPATH", "d"), "/home/u/b.png");
}

// A line break in a value would add lines of its own (another key, a section):
// such a write is refused and the file keeps every byte.
TEST_F(WriteIniValueTest, RefusesWhatCannotBeOneLine) {
    struct Case {
        const char* name;
        QString section;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {"LF in value", "Quillo", "customPicPATH", "/a\nApp_Secret=evil"},
        {"CR in value", "Quillo", "customPicPATH", "/a\r[Other]"},
        {"CRLF in value", "Quillo", "customPicPATH", "/a\r\nb"},
        {"zero in value", "Quillo", "customPicPATH", QString("/a") + QChar(0) + "b"},
        {"Ctrl-Z in value", "Quillo", "customPicPATH", QString("/a") + QChar(0x1A) + "b"},
        {"equals sign in key", "Quillo", "a=b", "v"},
        {"line break in key", "Quillo", "a\nb", "v"},
        {"bracket in section", "Qu]illo", "k", "v"},
        {"empty key", "Quillo", "", "v"},
        {"empty section", " ", "k", "v"},
        {"key that reads as a comment", "Quillo", ";k", "v"},
    };
    const QByteArray original = "[Quillo]\ncustomPicPATH=/old\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(original);
        Module_ini::WriteIniValue(c.section, c.key, c.value);
        EXPECT_EQ(bytes(), original);
    }
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "customPicPATH", "/a\nb"), "/old");

    QFile::remove(path());
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "customPicPATH", "/a\nb"), "/a\nb");
    EXPECT_FALSE(exists());

    // An empty name matches no line, not even one without a name.
    put("[Quillo]\n=nameless\n");
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "", "d"), "d");
    EXPECT_EQ(bytes(), "[Quillo]\n=nameless\n");
}

TEST_F(WriteIniValueTest, LeavesNoTemporaryFilesBehind) {
    put(kFixture);
    Module_ini::WriteIniValue("Quillo", "App_Key", "new");
    Module_ini::WriteIniValue("New", "k", "v");
    const QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(names, QStringList{"setting.ini"});
}

}  // namespace

// Inputs the fuzzer found: a file ending in a lone CR, and a key name that
// starts with U+FEFF. Whatever is written must read back, and the keys that
// were there must read as before.
TEST(IniTextEdgeTest, WrittenKeysReadBackAndOthersStay) {
    struct Case {
        const char* name;
        QByteArray file;
        QString section;
        QString key;
    };
    const Case cases[] = {
        {"lone CR ends the file, new section", "a=1\r", QStringLiteral("S"), QStringLiteral("K")},
        {"lone CR ends the file, same section", "[S]\na=1\r", QStringLiteral("S"),
         QStringLiteral("K")},
        {"key name with a leading U+FEFF", "[S]\na=1\n", QStringLiteral("S"),
         QStringLiteral(" \uFEFFK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = IniText::value(c.file, c.section, QStringLiteral("a"));
        const QByteArray after = IniText::withValue(c.file, c.section, c.key, "v");
        EXPECT_EQ(IniText::value(after, c.section, c.key), std::optional<QByteArray>("v"));
        EXPECT_EQ(IniText::value(after, c.section, QStringLiteral("a")), before);
    }
}

// Leading U+FEFF marks are no part of a name, on either side: such a line is
// the key it spells, and a write replaces it instead of adding a second one.
TEST(IniTextEdgeTest, LeadingByteOrderMarksAreNoPartOfAName) {
    const QByteArray file = "[S]\n\xEF\xBB\xBF\xEF\xBB\xBFK=1\n";
    EXPECT_EQ(IniText::value(file, QStringLiteral("S"), QStringLiteral("K")),
              std::optional<QByteArray>("1"));
    EXPECT_EQ(IniText::withValue(file, QStringLiteral("S"), QStringLiteral("\uFEFFK"), "2"),
              QByteArray("[S]\n\xEF\xBB\xBF\xEF\xBB\xBFK=2\n"));
}

// A file whose first line ends in a lone CR, with an empty LF line after the
// place where a key goes: the added line's CR must not take that LF as its
// own and swallow the empty line.
TEST(IniTextEdgeTest, AnAddedLineKeepsTheEmptyLineAfterIt) {
    const QByteArray file = "[A]\r[S]\n\n[T]\rk=1";
    const QByteArray after =
        IniText::withValue(file, QStringLiteral("S"), QStringLiteral("K"), "7");
    EXPECT_EQ(after, QByteArray("[A]\r[S]\nK=7\r\n\n[T]\rk=1"));
    EXPECT_EQ(IniText::withValue(after, QStringLiteral("S"), QStringLiteral("K"), "7"), after);
}

// A line's bytes are read as UTF-8, else as GB18030, else as UTF-8 with
// replacements, so a new value can change how the name before it reads. A
// write keeps the name's reading, and writing the same again changes nothing.
TEST(IniTextEdgeTest, AWriteKeepsHowTheKeyReads) {
    struct Case {
        const char* name;
        QByteArray file;
        QString key;
        QString value;
        QByteArray after;
    };
    const Case cases[] = {
        // C3 A4 is 盲 in GB18030 and "ä" in UTF-8; the GB18030 value makes the line GB18030.
        {"GB18030 name that is UTF-8 too", "[S]\n\xC3\xA4=\xB0\xA1\n", QStringLiteral("\u76F2"),
         QStringLiteral("v"), "[S]\n\xE7\x9B\xB2=v\n"},
        {"GB18030 name, UTF-8 value", "[S]\n \xD6\xD0 = \xB0\xA1\n", QStringLiteral("\u4E2D"),
         QStringLiteral("\u00E4"), "[S]\n \xE4\xB8\xAD = \xC3\xA4\n"},
        // A GB18030 tail after a Ctrl-Z goes over to UTF-8 with the new value.
        {"GB18030 after a Ctrl-Z", "[S]\nk=\xB0\xA1\x1A\xD6\xD0\n", QStringLiteral("k"),
         QStringLiteral("\u00E4"), "[S]\nk=\xC3\xA4\x1A\xE4\xB8\xAD\n"},
        // Bytes that read as U+FFFD are no name anyone wrote: the key is added.
        {"a name that reads only with replacements", "[S]\n\xC3=\xFF\n", QStringLiteral("\uFFFD"),
         QStringLiteral("v"), "[S]\n\xC3=\xFF\n\xEF\xBF\xBD=v\n"},
        {"a UTF-8 name on a line with a bad byte", "[S]\n\xC3\xA4=\xFF\n", QStringLiteral("\u00E4"),
         QStringLiteral("v"), "[S]\n\xC3\xA4=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = QStringLiteral("S");
        const QByteArray after = IniText::withValue(c.file, section, c.key, c.value.toUtf8());
        EXPECT_EQ(after, c.after);
        const std::optional<IniText::Value> read = IniText::find(after, section, c.key);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(NarrowText::decode(read->bytes, read->encoding), c.value);
        EXPECT_EQ(IniText::withValue(after, section, c.key, c.value.toUtf8()), after);
    }
}
