#pragma once

#include <QString>

class SettingsNotices;

// One key at a time of the settings file. The path is set once at start-up.
namespace Module_ini {

void SetSettingsPath(const QString& path);
QString SettingsPath();

// The key's value (at most 1439 bytes of it); a missing or empty key gives the
// default, which is also written back to the file unless another program has
// given the key a value in the meantime. A notice of that write goes to
// notices; without them it is only logged.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                     SettingsNotices* notices = nullptr);

// Sets the key, creating file, section and key as needed. Failures are silent
// but one: when another program keeps writing the file for 2 seconds, the value
// is not stored and the user is told; until a write gets through again, later
// writes wait a tenth of a second only. A file holding the application secret,
// the access token or the code that group or others could read is made 0600 by
// the write, and the user is told. The user is told through notices; without
// them the notice is only logged.
void WriteIniValue(const QString& section, const QString& key, const QString& value,
                   SettingsNotices* notices = nullptr);

}  // namespace Module_ini
