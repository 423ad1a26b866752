#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// curl's own clock for one transfer, in microseconds, each figure as curl
// gives it (-1 when it was not read). The phases are the
// differences a reader wants: how long each step took by itself.
struct ExchangeTiming {
    qint64 nameLookup = -1;   // CURLINFO_NAMELOOKUP_TIME_T
    qint64 connect = -1;      // CURLINFO_CONNECT_TIME_T
    qint64 tlsDone = -1;      // CURLINFO_APPCONNECT_TIME_T; 0 without TLS
    qint64 preTransfer = -1;  // CURLINFO_PRETRANSFER_TIME_T
    qint64 firstByte = -1;    // CURLINFO_STARTTRANSFER_TIME_T
    qint64 total = -1;        // CURLINFO_TOTAL_TIME_T
    qint64 redirect = 0;      // CURLINFO_REDIRECT_TIME_T: every hop before the last
    long redirects = 0;       // CURLINFO_REDIRECT_COUNT

    bool known() const { return total >= 0; }

    struct Phase {
        QString name;
        qint64 micros;
    };
    // 域名解析, 连接, TLS (only with TLS), 首字节, 传输, 共计, and 重定向 when
    // there was one; each step over all hops of a redirect.
    QList<Phase> phases() const;
    // One line of them: "域名解析 0.1 ms · 连接 0.2 ms · …"; empty when unknown.
    QString text() const;
};
