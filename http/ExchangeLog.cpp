/*
 * Keeps log rows as shared, immutable records in a bounded queue under one mutex, and tells a
 * listener after each add or clear. Scope objects hold the current action and the resent row per
 * thread, and the note functions build rows of their own stamped with that action.
 */
#include "http/ExchangeLog.h"

ExchangeLog::ExchangeLog(Limits limits) : m_limits(limits) {
    // With 0, add() would drop the row it has just put in; a negative limit would turn into a huge
    // size_t and drop nothing.
    if (m_limits.rowLimit < 1) m_limits.rowLimit = 1;
    if (m_limits.bodyLimit < 2) m_limits.bodyLimit = 2;
}

qint64 ExchangeLog::add(ExchangeRecord record) {
    std::function<void()> listener;
    qint64 id = 0;
    {
        const std::lock_guard lock(m_mutex);
        id = m_nextId++;
        record.id = id;
        m_rows.push_back(std::make_shared<const ExchangeRecord>(std::move(record)));
        while (m_rows.size() > size_t(m_limits.rowLimit)) m_rows.pop_front();
        // Copied under the lock but called after it: the mutex is not recursive, so a listener
        // that calls rows() or find() would otherwise deadlock.
        listener = m_listener;
    }
    if (listener) listener();
    return id;
}

QList<ExchangeLog::Row> ExchangeLog::rows() const {
    const std::lock_guard lock(m_mutex);
    return QList<Row>(m_rows.begin(), m_rows.end());
}

ExchangeLog::Row ExchangeLog::find(qint64 id) const {
    const std::lock_guard lock(m_mutex);
    // With rows 501 to 1000 kept, id 503 is at index 2, while 500 and 1001 are turned away here.
    if (m_rows.empty() || id < m_rows.front()->id || id > m_rows.back()->id) return nullptr;
    // Ids increase along the rows with no gaps but the dropped front.
    const auto at = size_t(id - m_rows.front()->id);
    return at < m_rows.size() && m_rows[at]->id == id ? m_rows[at] : nullptr;
}

void ExchangeLog::clear() {
    std::function<void()> listener;
    {
        const std::lock_guard lock(m_mutex);
        // m_nextId runs on, so an id given out before the clearing finds nothing afterwards
        // instead of a newer row.
        m_rows.clear();
        listener = m_listener;
    }
    if (listener) listener();
}

void ExchangeLog::setListener(std::function<void()> listener) {
    const std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

namespace {
thread_local QString t_action;
thread_local qint64 t_resentFrom = 0;
}  // namespace

// Nested objects must end in reverse order on the thread that made them, since each puts back the
// name it found.
ExchangeAction::ExchangeAction(const QString& name) : m_previous(t_action) {
    t_action = m_previous.isEmpty() ? name : m_previous + QStringLiteral(" › ") + name;
}

ExchangeAction::~ExchangeAction() { t_action = m_previous; }

QString ExchangeAction::current() { return t_action; }

// A nested resend replaces the outer id instead of joining it.
ExchangeResend::ExchangeResend(qint64 fromId) : m_previous(t_resentFrom) { t_resentFrom = fromId; }

ExchangeResend::~ExchangeResend() { t_resentFrom = m_previous; }

qint64 ExchangeResend::current() { return t_resentFrom; }

namespace Exchange {
void noteCodeCapture(ExchangeLog* log, const QString& address, const QString& note) {
    if (!log) return;
    ExchangeRecord record;
    record.kind = ExchangeRecord::Kind::CodeCapture;
    record.startedAt = QDateTime::currentDateTime();
    record.action = ExchangeAction::current();
    record.method = QStringLiteral("捕获");
    record.url = address;
    record.note = note;
    log->add(std::move(record));
}

void noteBrowserRequest(ExchangeLog* log, const QString& method, const QString& address,
                        const QString& note) {
    if (!log) return;
    ExchangeRecord record;
    record.kind = ExchangeRecord::Kind::BrowserRequest;
    record.startedAt = QDateTime::currentDateTime();
    record.action = ExchangeAction::current();
    record.method = method;
    record.url = address;
    record.note = note;
    log->add(std::move(record));
}
}  // namespace Exchange
