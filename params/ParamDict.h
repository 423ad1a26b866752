#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Parameter dictionary: insertion-ordered, unique case-sensitive keys.
// Header-only, so that the uploader can take one without linking the client.
class ParamDict {
public:
    // false (and nothing added) when the key is already there.
    bool add(const QString& key, const QString& value) {
        if (contains(key)) return false;
        m_entries.append({key, value});
        return true;
    }

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    const QString& key(qsizetype i) const { return m_entries.at(i).first; }
    const QString& item(qsizetype i) const { return m_entries.at(i).second; }
    QString value(const QString& key) const {
        const qsizetype i = indexOf(key);
        return i < 0 ? QString() : m_entries.at(i).second;
    }

    bool operator==(const ParamDict& other) const { return m_entries == other.m_entries; }

private:
    qsizetype indexOf(const QString& key) const {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).first == key) return i;
        return -1;
    }

    QList<QPair<QString, QString>> m_entries;
};
