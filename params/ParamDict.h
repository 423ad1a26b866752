#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Parameter dictionary: insertion-ordered, unique case-sensitive keys.
// Header-only, so that the uploader can take one without linking the client.
// The entries keep their order in a list; a hash from key to position makes
// add and lookup constant time, so tens of thousands of rows stay cheap.
class ParamDict {
public:
    // false (and nothing added) when the key is already there.
    bool add(const QString& key, const QString& value) {
        // One hash lookup: the slot is new exactly when the hash grew.
        const qsizetype before = m_positions.size();
        qsizetype& position = m_positions[key];
        if (m_positions.size() == before) return false;
        position = m_entries.size();
        m_entries.append({key, value});
        return true;
    }

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString& key) const { return m_positions.contains(key); }
    const QString& key(qsizetype i) const { return m_entries.at(i).first; }
    const QString& item(qsizetype i) const { return m_entries.at(i).second; }
    QString value(const QString& key) const {
        const auto it = m_positions.constFind(key);
        return it == m_positions.cend() ? QString() : m_entries.at(*it).second;
    }

    // The order is part of the value; the index follows from the entries.
    bool operator==(const ParamDict& other) const { return m_entries == other.m_entries; }

private:
    QList<QPair<QString, QString>> m_entries;
    QHash<QString, qsizetype> m_positions;
};
