/*
 * Keeps past test calls in a bounded list, newest first, and formats an entry as one line.
 */
#include "explorer/TestCallHistory.h"

void TestCallHistory::add(Entry entry) {
    // Trimming after the prepend drops the oldest; with a limit of at least 1, the new entry
    // stays.
    m_entries.prepend(std::move(entry));
    while (m_entries.size() > m_limit) m_entries.removeLast();
}

// Changes whichever entry is first, so it must run before another add.
void TestCallHistory::setNewestOutcome(const QString& outcome) {
    if (!m_entries.isEmpty()) m_entries.first().outcome = outcome;
}

QString TestCallHistory::summary(const Entry& entry) {
    QStringList values;
    for (const auto& [name, value] : entry.rows)
        if (!value.isEmpty()) values.append(name + u'=' + value);
    QString text = entry.at.toString(QStringLiteral("HH:mm:ss")) + u' ' + entry.method;
    if (!entry.outcome.isEmpty()) text += QStringLiteral(" → ") + entry.outcome;
    if (!values.isEmpty()) text += QStringLiteral("  ") + values.join(QStringLiteral(", "));
    return text;
}
