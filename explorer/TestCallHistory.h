#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "explorer/TestCallDictionary.h"

// The test calls made in this window, newest first, so that a past call's
// values can be put back into the parameter panel. In memory only, bounded.
class TestCallHistory {
public:
    struct Entry {
        QDateTime at;
        QString catalogueLine;  // the list's line the call was made from
        QString method;         // the method's path and how it is submitted
        TestCall::ParameterRows rows;
        QString outcome;  // the answer's status, or why none came; empty until known
    };

    explicit TestCallHistory(int limit = 100) : m_limit(limit < 1 ? 1 : limit) {}

    void add(Entry entry);
    // The newest call has ended: what came back.
    void setNewestOutcome(const QString& outcome);
    const QList<Entry>& entries() const { return m_entries; }

    // One line for a list: time, method, the values typed and the outcome.
    static QString summary(const Entry& entry);

private:
    int m_limit;
    QList<Entry> m_entries;
};
