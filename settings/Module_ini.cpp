#include "settings/Module_ini.h"

#include "settings/IniFile.h"
#include "text/SecretNames.h"

#include <utility>

namespace {

// The profile functions' buffer: 1440 bytes with the terminating zero.
constexpr qsizetype kReadBufferSize = 1440;

QString& settingsPath() {
    static QString path;
    return path;
}

struct Notices {
    Module_ini::NoticeHandler handler;
    QString pending;
};

Notices& notices() {
    static Notices n;
    return n;
}

void tell(const QString& text) {
    Notices& n = notices();
    if (n.handler) {
        n.handler(text);
    } else {
        n.pending = text;
    }
}

IniFile settingsFile() {
    // App_Secret, access_Token and code are among the secret names.
    const QString section = QStringLiteral("Quillo");
    QList<IniFile::SecretKey> secrets;
    for (const QString& name : SecretNames::all()) secrets.append({section, name});
    return IniFile(settingsPath(), secrets);
}

}  // namespace

namespace Module_ini {

void SetSettingsPath(const QString& path) { settingsPath() = path; }

QString SettingsPath() { return settingsPath(); }

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue) {
    IniFile::Value buffer;
    try {
        buffer = settingsFile().readValue(section, key, kReadBufferSize - 1);
    } catch (...) {
        buffer = {};  // an unreadable file reads as if every key were missing
    }
    if (buffer.bytes.size() <= 0) {
        WriteIniValue(section, key, defaultValue);
        return defaultValue;
    }
    QString value = buffer.text;
    const qsizetype zero = value.indexOf(QChar(0));
    if (zero >= 0) value.truncate(zero);
    return value;
}

void WriteIniValue(const QString& section, const QString& key, const QString& value) {
    try {
        if (settingsFile().writeValue(section, key, value) == IniFile::Written::MadePrivate) {
            tell(QStringLiteral(
                     "设置文件“%1”中保存着应用密钥、访问令牌或授权码，而其他用户也能读取它。"
                     "程序已把它改为只有您本人可以读写（权限 0600）。")
                     .arg(settingsPath()));
        }
    } catch (...) {
        // Not reported: the next read simply tries the write-back again.
    }
}

void SetNoticeHandler(NoticeHandler handler) {
    Notices& n = notices();
    n.handler = std::move(handler);
    if (n.handler && !n.pending.isEmpty()) n.handler(std::exchange(n.pending, QString()));
}

}  // namespace Module_ini
