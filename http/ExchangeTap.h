#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <future>
#include <optional>

#include "http/ExchangeRecord.h"
#include "http/RequestBody.h"

class ExchangeLog;

// Watches one transfer of the request object for the request log and adds
// its row when it goes out of scope: an answer, or, when an exception is
// leaving the transfer, a failure with curl's reason. Does nothing at all
// without a log. The request body is looked at by its pieces and
// never copied whole; the answer body is kept within the log's limit.
class ExchangeTap {
public:
    using Headers = QList<QPair<QString, QString>>;

    // Declared after the easy handle it watches, so it is gone before the handle is.
    ExchangeTap(ExchangeLog* log, CURL* easy, const QString& method, const QString& url,
                const Headers& headers, const QByteArray* payload, const QByteArray& answerBody);
    ~ExchangeTap();
    ExchangeTap(const ExchangeTap&) = delete;
    ExchangeTap& operator=(const ExchangeTap&) = delete;

    // A body sent from pieces instead of one payload.
    void sending(const RequestBody& body);
    // Right after curl_easy_perform returned; cancelledByUser when the abort was the user's.
    void ran(CURLcode rc, const char* errorBuffer, bool cancelledByUser = false);

private:
    static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);
    void describeBody(const QList<BodyPiece>& pieces);
    QString failureReason() const;

    ExchangeLog* m_log = nullptr;
    CURL* m_easy = nullptr;
    const QByteArray* m_answerBody = nullptr;
    int m_exceptionsAtStart = 0;
    QElapsedTimer m_clock;
    qint64 m_elapsedMs = -1;
    std::optional<CURLcode> m_rc;
    bool m_cancelledByUser = false;
    QString m_errorDetail;
    ExchangeRecord m_record;
    // A large body's parts are read on another thread while it goes out.
    struct Parts {
        QList<LoggedPart> parts;
        bool complete = false;
    };
    std::future<Parts> m_parts;
};
