#include "settings/Module_ini.h"

#include "settings/IniFile.h"
#include "settings/SettingsLogging.h"
#include "settings/SettingsNotices.h"
#include "text/SecretNames.h"

#include <chrono>
#include <exception>

namespace {

// The profile functions' buffer: 1440 bytes with the terminating zero.
constexpr qsizetype kReadBufferSize = 1440;

QString& settingsPath() {
    static QString path;
    return path;
}

void tell(SettingsNotices* notices, const QString& text) {
    if (notices)
        notices->tell(text);
    else
        qCWarning(lcSettings).noquote() << text;
}

// How long a write waits for another program writing the same file. A write
// takes milliseconds; a holder that keeps the lock this long is stuck.
constexpr std::chrono::seconds kLockWait(2);

// After a wait in vain the holder is taken to be stuck: later writes wait only
// as long as a write takes, so that start-up's dozen write-backs do not freeze
// the window for half a minute. The first write that gets the lock waits in
// full again.
constexpr std::chrono::milliseconds kStuckLockWait(100);
bool& lockSeemsStuck() {
    static bool stuck = false;
    return stuck;
}

std::chrono::milliseconds lockWait() {
    return lockSeemsStuck() ? kStuckLockWait : std::chrono::milliseconds(kLockWait);
}

IniFile settingsFile(std::chrono::milliseconds wait = lockWait()) {
    // App_Secret, access_Token and code are among the secret names.
    const QString section = QStringLiteral("Quillo");
    QList<IniFile::SecretKey> secrets;
    for (const QString& name : SecretNames::all()) secrets.append({section, name});
    return IniFile(settingsPath(), secrets, wait);
}

void write(const QString& section, const QString& key, const QString& value, IniFile::When when,
           SettingsNotices* notices) {
    try {
        const std::chrono::milliseconds waited = lockWait();
        const IniFile::Written written = settingsFile(waited).writeValue(section, key, value, when);
        lockSeemsStuck() = written == IniFile::Written::Busy;
        switch (written) {
            case IniFile::Written::MadePrivate:
                tell(notices,
                     QStringLiteral(
                         "设置文件“%1”中保存着应用密钥、访问令牌或授权码，而其他用户也能读取它。"
                         "程序已把它改为只有您本人可以读写（权限 0600）。")
                         .arg(settingsPath()));
                break;
            case IniFile::Written::Busy:
                tell(notices,
                     QStringLiteral("设置文件“%1”正被另一个程序写入，等了 %2 秒仍未轮到本程序："
                                    "“%3”的新值没有保存，文件保持原样。在那个程序写完之前，"
                                    "本程序之后的写入不再久等。")
                         .arg(settingsPath())
                         .arg(QString::number(waited.count() / 1000.0))
                         .arg(key));
                break;
            case IniFile::Written::Refused:
            case IniFile::Written::Stored:
                break;
        }
    } catch (const std::exception& error) {
        // Not the user's to see: the next read simply tries the write-back again.
        qCWarning(lcSettings) << "writing" << key << "to" << settingsPath()
                              << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcSettings) << "writing" << key << "to" << settingsPath() << "failed";
    }
}

}  // namespace

namespace Module_ini {

void SetSettingsPath(const QString& path) { settingsPath() = path; }

QString SettingsPath() { return settingsPath(); }

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                     SettingsNotices* notices) {
    IniFile::Value buffer;
    // An unreadable file reads as if every key were missing.
    try {
        buffer = settingsFile().readValue(section, key, kReadBufferSize - 1);
    } catch (const std::exception& error) {
        qCWarning(lcSettings) << "reading" << key << "from" << settingsPath()
                              << "failed:" << error.what();
        buffer = {};
    } catch (...) {
        qCWarning(lcSettings) << "reading" << key << "from" << settingsPath() << "failed";
        buffer = {};
    }
    if (buffer.bytes.size() <= 0) {
        // Only if still empty: another program may have written the key since the read.
        write(section, key, defaultValue, IniFile::When::OnlyIfEmpty, notices);
        return defaultValue;
    }
    QString value = buffer.text;
    const qsizetype zero = value.indexOf(QChar(0));
    if (zero >= 0) value.truncate(zero);
    return value;
}

void WriteIniValue(const QString& section, const QString& key, const QString& value,
                   SettingsNotices* notices) {
    write(section, key, value, IniFile::When::Always, notices);
}

}  // namespace Module_ini
