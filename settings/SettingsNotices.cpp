#include "settings/SettingsNotices.h"

#include <utility>

void SettingsNotices::setHandler(Handler handler) {
    m_handler = std::move(handler);
    if (m_handler && !m_pending.isEmpty()) m_handler(std::exchange(m_pending, QString()));
}

void SettingsNotices::tell(const QString& text) {
    if (m_handler)
        m_handler(text);
    else
        m_pending = text;
}
