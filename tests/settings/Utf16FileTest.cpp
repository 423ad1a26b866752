#include "SettingsFile.h"

#include "settings/Module_ini.h"

#include <QString>

namespace {

QByteArray utf16Le(const QString& text) {
    QByteArray out("\xFF\xFE");
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

class Utf16FileTest : public SettingsFile {};

// A "Unicode" file of a Windows editor: UTF-16LE with its mark. Values read,
// and a new key is added as UTF-16LE, the rest of the file byte for byte.
TEST_F(Utf16FileTest, Utf16LeWithItsMarkIsReadAndWrittenAsUtf16Le) {
    const QString text = QStringLiteral(
        "; \u8BBE\u7F6E\r\n[Quillo]\r\nApp_Key=\u4E2D\u6587abc\r\nuid=\U0001F600\r\n");
    put(utf16Le(text));
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "App_Key", "d"),
              QStringLiteral("\u4E2D\u6587abc"));
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "uid", "d"), QStringLiteral("\U0001F600"));
    EXPECT_EQ(bytes(), utf16Le(text));

    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "App_Secret", QString()), QString());
    EXPECT_EQ(bytes(), utf16Le(text + "App_Secret=\r\n"));
    Module_ini::WriteIniValue("Quillo", "App_Key", QStringLiteral("\u65B0"));
    EXPECT_EQ(bytes(), utf16Le(QString(text).replace(QStringLiteral("\u4E2D\u6587abc"),
                                                     QStringLiteral("\u65B0")) +
                               "App_Secret=\r\n"));
}

// The same without the mark, as some editors save it: recognised by its zero
// second byte, read, and written back as UTF-16LE without a mark, never with
// UTF-8 lines appended to the UTF-16 bytes.
TEST_F(Utf16FileTest, Utf16LeWithoutItsMarkStaysUtf16LeWithoutIt) {
    const QString text = QStringLiteral("[Quillo]\r\nApp_Key=\u4E2D\u6587abc\r\ncode = \r\n");
    const QByteArray file = utf16Le(text).mid(2);
    put(file);
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "App_Key", "d"),
              QStringLiteral("\u4E2D\u6587abc"));
    EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "code", QString()), QString());
    EXPECT_EQ(bytes(), file);
    Module_ini::WriteIniValue("Quillo", "code", QStringLiteral("c1"));
    Module_ini::WriteIniValue("Quillo", "uid", QStringLiteral("\u65B0"));
    EXPECT_EQ(bytes(), utf16Le(QString(text).replace(QStringLiteral("code = "),
                                                     QStringLiteral("code = c1")) +
                               QStringLiteral("uid=\u65B0\r\n"))
                           .mid(2));
}

// Forms we could not write back faithfully read as unreadable: every read gives
// its default and the file is never written.
TEST_F(Utf16FileTest, OtherUnicodeFormsAreNeverWritten) {
    QByteArray be("\xFE\xFF");
    for (const char c : QByteArray("[Quillo]\r\nApp_Key=abc\r\n")) be.append('\0').append(c);
    const QByteArray lone =
        utf16Le("[Quillo]\r\nApp_Key=") + QByteArray("\x00\xD8", 2) + utf16Le("\r\n").mid(2);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"UTF-16BE", be},
        {"UTF-32LE", QByteArray("\xFF\xFE\x00\x00[\x00\x00\x00", 8)},
        {"odd number of bytes", utf16Le("[Quillo]\r\nApp_Key=abc\r\n") + 'x'},
        {"unpaired surrogate", lone},
        {"UTF-16BE without its mark", be.mid(2)},
        {"UTF-16LE without its mark, odd number of bytes",
         utf16Le("[Quillo]\r\nApp_Key=abc\r\n").mid(2) + 'x'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        EXPECT_EQ(Module_ini::ReadIniValue("Quillo", "App_Key", "d"), "d");
        Module_ini::WriteIniValue("Quillo", "App_Key", "v");
        EXPECT_EQ(bytes(), c.file);
    }
}

}  // namespace
