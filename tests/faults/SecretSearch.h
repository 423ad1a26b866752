#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <algorithm>

// Looks for secrets in texts and in files. A secret counts as found in its
// UTF-8 bytes and in UTF-16 (browser engines keep strings so on disk too).
class SecretSearch {
public:
    void add(const QString& name, const QString& value) { m_secrets.append({name, value}); }
    const QList<QPair<QString, QString>>& secrets() const { return m_secrets; }

    // "where: name" for every secret in bytes.
    QStringList in(const QString& where, const QByteArray& bytes) const {
        QStringList found;
        for (const auto& [name, value] : m_secrets) {
            const QByteArray utf8 = value.toUtf8();
            const QByteArray utf16(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
            if (bytes.contains(utf8) || bytes.contains(utf16))
                found << QStringLiteral("%1: %2").arg(where, name);
        }
        return found;
    }
    QStringList in(const QString& where, const QString& text) const {
        return in(where, text.toUtf8());
    }

    // Every regular file under folder changed since `since` (all when null),
    // except those in skip (a path; a folder when it ends in "/"; a prefix
    // when it ends in "*"); files is told each path searched.
    QStringList inFilesUnder(const QString& folder, const QDateTime& since, const QStringList& skip,
                             QStringList* files = nullptr) const {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (!info.isFile() || std::any_of(skip.begin(), skip.end(), [&](const QString& s) {
                    return s.endsWith(u'*')   ? path.startsWith(s.chopped(1))
                           : s.endsWith(u'/') ? path.startsWith(s)
                                              : path == s;
                }))
                continue;
            if (since.isValid() && info.lastModified() < since &&
                (!info.birthTime().isValid() || info.birthTime() < since))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;  // sockets, vanished files
            if (files) files->append(path);
            found += inFile(path, file);
        }
        return found;
    }

private:
    // In chunks that overlap by more than the longest secret, so that files
    // of any size (other tests' large ones in a shared temp folder) are read
    // whole without holding them in memory.
    QStringList inFile(const QString& path, QFile& file) const {
        qsizetype longest = 0;
        for (const auto& secret : m_secrets) longest = std::max(longest, secret.second.size() * 2);
        constexpr qint64 kChunk = qint64(16) << 20;
        QStringList found;
        QByteArray tail;
        while (!file.atEnd()) {
            const QByteArray window = tail + file.read(kChunk);
            for (const QString& hit : in(path, window))
                if (!found.contains(hit)) found << hit;
            tail = window.right(longest);
            if (window.size() <= tail.size()) break;
        }
        return found;
    }

    QList<QPair<QString, QString>> m_secrets;
};
