#include "settings/IniFile.h"

#include "settings/AtomicFile.h"
#include "settings/IniText.h"
#include "text/NarrowText.h"

#include <utility>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QByteArray IniFile::readValue(const QString& section, const QString& key,
                              qsizetype maxBytes) const {
    const AtomicFile::Contents file = AtomicFile::read(m_path);
    if (file.state != AtomicFile::State::Present) return {};
    const std::optional<QByteArray> value = IniText::value(file.bytes, section, key);
    if (!value) return {};
    return NarrowText::truncateBytes(*value, maxBytes);
}

bool IniFile::writeValue(const QString& section, const QString& key, const QString& value) const {
    if (!IniText::isWritable(section, key, value)) return false;
    const AtomicFile::Contents file = AtomicFile::read(m_path);
    // A file we could not read is never replaced by one holding only our key.
    if (file.state == AtomicFile::State::Unreadable) return false;
    const QByteArray updated =
        IniText::withValue(file.bytes, section, key, NarrowText::toNarrow(value));
    if (file.state == AtomicFile::State::Present && updated == file.bytes) return true;
    return AtomicFile::replace(m_path, updated);
}
