#pragma once

#include <QString>

// One key at a time of the settings file. The path is set once at start-up.
namespace Module_ini {

void SetSettingsPath(const QString& path);
QString SettingsPath();

// The key's value (at most 1439 bytes of it); a missing or empty key gives the
// default, which is also written back to the file.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue);

// Sets the key, creating file, section and key as needed. Failures are silent.
void WriteIniValue(const QString& section, const QString& key, const QString& value);

}  // namespace Module_ini
