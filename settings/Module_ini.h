#pragma once

#include <QString>

#include <functional>

// One key at a time of the settings file. The path is set once at start-up.
namespace Module_ini {

void SetSettingsPath(const QString& path);
QString SettingsPath();

// The key's value (at most 1439 bytes of it); a missing or empty key gives the
// default, which is also written back to the file unless another program has
// given the key a value in the meantime.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue);

// Sets the key, creating file, section and key as needed. Failures are silent
// but one: when another program keeps writing the file for 2 seconds, the value
// is not stored and the user is told; until a write gets through again, later
// writes wait a tenth of a second only. A file holding the application secret,
// the access token or the code that group or others could read is made 0600 by
// the write, and the user is told.
void WriteIniValue(const QString& section, const QString& key, const QString& value);

// Where the one notice for the user goes (in Chinese, naming the file); the
// library shows no window. A notice given while no handler is set waits for
// the next one set. An empty handler takes none.
using NoticeHandler = std::function<void(const QString& text)>;
void SetNoticeHandler(NoticeHandler handler);

}  // namespace Module_ini
