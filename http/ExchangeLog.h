#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "http/ExchangeRecord.h"

// The request log: every exchange of the requests it is handed down to,
// newest last. It lives in memory only and is bounded: past
// rowLimit rows the oldest go, and each body is kept whole only up to
// bodyLimit bytes (past it: its first and last bytes and its length).
// Safe to use from any thread.
class ExchangeLog {
public:
    struct Limits {
        int rowLimit = 500;
        qint64 bodyLimit = 64 * 1024;
    };
    using Row = std::shared_ptr<const ExchangeRecord>;

    ExchangeLog() : ExchangeLog(Limits{}) {}
    explicit ExchangeLog(Limits limits);

    Limits limits() const { return m_limits; }

    // Gives the record its id and keeps it; returns the id.
    qint64 add(ExchangeRecord record);
    QList<Row> rows() const;
    Row find(qint64 id) const;
    void clear();

    // Called after every change, on the thread that made it. One listener.
    void setListener(std::function<void()> listener);

private:
    Limits m_limits;
    mutable std::mutex m_mutex;
    std::deque<Row> m_rows;
    qint64 m_nextId = 1;
    std::function<void()> m_listener;
};

// The user's action that the requests made meanwhile belong to, on this
// thread, for as long as the object lives. Nested actions join their names
// ("测试结果 › 下载图片").
class ExchangeAction {
public:
    explicit ExchangeAction(const QString& name);
    ~ExchangeAction();
    ExchangeAction(const ExchangeAction&) = delete;
    ExchangeAction& operator=(const ExchangeAction&) = delete;

    static QString current();

private:
    QString m_previous;
};

// The row that the requests made meanwhile on this thread resend, for as
// long as the object lives: each of their rows names it (resentFrom).
class ExchangeResend {
public:
    explicit ExchangeResend(qint64 fromId);
    ~ExchangeResend();
    ExchangeResend(const ExchangeResend&) = delete;
    ExchangeResend& operator=(const ExchangeResend&) = delete;

    static qint64 current();

private:
    qint64 m_previous;
};

namespace Exchange {
// A row of the program's own in log (none when log is nullptr): the login
// browser's address from which the authorization code was taken (or
// cleared), under the current action.
void noteCodeCapture(ExchangeLog* log, const QString& address, const QString& note);
// A row of the login browser's own in log (none when log is nullptr): a page
// it loaded, a form it posted, a redirect it followed; note says which.
void noteBrowserRequest(ExchangeLog* log, const QString& method, const QString& address,
                        const QString& note);
}  // namespace Exchange
