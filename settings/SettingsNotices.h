#pragma once

#include <QString>
#include <functional>

// Where the settings functions' notices for the user go (in Chinese, naming
// the file); the library shows no window. The window keeps one with its tabs'
// context and hands it to every read and write. A notice given while no
// handler is set waits for the next one set; an empty handler takes none.
class SettingsNotices {
public:
    using Handler = std::function<void(const QString& text)>;

    void setHandler(Handler handler);
    void tell(const QString& text);

private:
    Handler m_handler;
    QString m_pending;
};
