/*
 * Reads or sets one key per call, going back to the disk each time. Both directions turn the
 * file's bytes into narrow text through IniFileForm and let IniText find or edit the line. A write
 * does its read, edit and replace while one lock is held, then saves in the form the file had. The
 * object's fields stay as constructed, so calls share no state except the file.
 */
#include "settings/IniFile.h"

#include "settings/AtomicFile.h"
#include "settings/IniFileForm.h"
#include "settings/IniText.h"
#include "settings/WriteLock.h"
#include "text/NarrowText.h"

#include <optional>
#include <utility>

IniFile::IniFile(QString path, QList<SecretKey> secretKeys, std::chrono::milliseconds lockWait)
    : m_path(std::move(path)), m_secretKeys(std::move(secretKeys)), m_lockWait(lockWait) {}

IniFile::Value IniFile::readValue(const QString& section, const QString& key,
                                  qsizetype maxBytes) const {
    const AtomicFile::Contents file = AtomicFile::read(m_path);
    if (file.state != AtomicFile::State::Present) return {};
    const std::optional<IniFileForm::Working> working = IniFileForm::open(file.bytes);
    if (!working) return {};
    const std::optional<IniText::Value> found = IniText::find(working->text, section, key);
    if (!found) return {};
    Value value;
    // With maxBytes 4, a value of two three-byte UTF-8 characters comes back as the first one, 3
    // bytes.
    value.bytes = NarrowText::truncateBytes(found->bytes, maxBytes, found->encoding);
    value.text = NarrowText::decode(value.bytes, found->encoding);
    return value;
}

IniFile::Written IniFile::writeValue(const QString& section, const QString& key,
                                     const QString& value, When when) const {
    if (!IniText::isWritable(section, key, value)) return Written::Refused;
    // Taken before the read, so the text edited below is the latest that any writer using this
    // lock has left.
    const WriteLock lock = WriteLock::acquire(m_path, m_lockWait);
    if (lock.state() == WriteLock::State::TimedOut) return Written::Busy;
    if (lock.state() != WriteLock::State::Held) return Written::Refused;
    const AtomicFile::Contents file = AtomicFile::read(m_path);
    // A file we could not read is never replaced by one holding only our key.
    if (file.state == AtomicFile::State::Unreadable) return Written::Refused;
    // A missing file arrives here with empty bytes, which open as empty narrow text: setting code
    // to x in section S then gives "[S]", "code=x".
    const std::optional<IniFileForm::Working> working = IniFileForm::open(file.bytes);
    if (!working) return Written::Refused;
    if (when == When::OnlyIfEmpty) {
        const std::optional<QByteArray> now = IniText::value(working->text, section, key);
        // Stored here means some non-empty value is present, perhaps not the one passed in; an
        // empty "code=" goes on to be filled.
        if (now && !now->isEmpty()) return Written::Stored;
    }

    const QByteArray updated =
        IniText::withValue(working->text, section, key, NarrowText::toNarrow(value));
    // Judged on the edited text, so a secret being added now counts and one being emptied does
    // not.
    const bool secret = holdsSecret(updated, m_secretKeys);
    // Nothing to change, unless the file must stop being readable by others.
    if (file.state == AtomicFile::State::Present && updated == working->text &&
        !(secret && file.readableByOthers))
        return Written::Stored;
    bool madePrivate = false;
    if (!AtomicFile::replace(m_path, IniFileForm::save(updated, working->form),
                             secret ? AtomicFile::Privacy::Private : AtomicFile::Privacy::KeepMode,
                             &madePrivate))
        return Written::Refused;
    return madePrivate ? Written::MadePrivate : Written::Stored;
}

bool IniFile::holdsSecret(const QByteArray& text, const QList<SecretKey>& secretKeys) {
    // Every occurrence counts: a reader that takes another one than ours (a
    // second line of the key, a second section) still finds the secret there.
    for (const SecretKey& secret : secretKeys) {
        // Values come without their enclosing quotes, so a key set to "" counts as empty.
        for (const QByteArray& v : IniText::allValues(text, secret.section, secret.key))
            if (!v.isEmpty()) return true;
    }
    return false;
}
