#include "settings/Module_ini.h"

#include "settings/IniFile.h"
#include "text/NarrowText.h"

namespace {

// The profile functions' buffer: 1440 bytes with the terminating zero.
constexpr qsizetype kReadBufferSize = 1440;

QString& settingsPath() {
    static QString path;
    return path;
}

}  // namespace

namespace Module_ini {

void SetSettingsPath(const QString& path) { settingsPath() = path; }

QString SettingsPath() { return settingsPath(); }

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue) {
    QByteArray buffer;
    try {
        buffer = IniFile(settingsPath()).readValue(section, key, kReadBufferSize - 1);
    } catch (...) {
        buffer.clear();  // an unreadable file reads as if every key were missing
    }
    if (buffer.size() <= 0) {
        WriteIniValue(section, key, defaultValue);
        return defaultValue;
    }
    QString value = NarrowText::fromNarrow(buffer);
    const qsizetype zero = value.indexOf(QChar(0));
    if (zero >= 0) value.truncate(zero);
    return value;
}

void WriteIniValue(const QString& section, const QString& key, const QString& value) {
    try {
        IniFile(settingsPath()).writeValue(section, key, value);
    } catch (...) {
        // Not reported: the next read simply tries the write-back again.
    }
}

}  // namespace Module_ini
