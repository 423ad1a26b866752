#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include "http/ExchangeTiming.h"
#include "http/KeptBytes.h"

struct BodyPiece;

// One piece of a logged request body: memory bytes (kept within the log's
// limit) or a whole file named by path, with only its first bytes read.
struct LoggedPiece {
    KeptBytes bytes;   // a memory piece
    QString filePath;  // a file piece when not empty
    qint64 fileSize = 0;
    QByteArray fileStart;

    // The first bytes of a file piece that are read for the log.
    static constexpr qint64 kFileStartBytes = 64;
    // A piece as the log keeps it: memory bytes within keepBytes, a file by
    // its path and first bytes.
    static LoggedPiece of(const BodyPiece& piece, qint64 keepBytes);

    bool isFile() const { return !filePath.isEmpty(); }
    qint64 size() const { return isFile() ? fileSize : bytes.size; }
};

// A part of a multipart body as the log describes it.
struct LoggedPart {
    QString name;
    QString fileName;
    bool hasFileName = false;
    QString contentType;
    qint64 size = 0;     // the content's bytes
    QByteArray start;    // its first bytes
    QString text;        // the whole value of a text part (within the body limit)
    QString sourceFile;  // the file it was sent from, when its content is a file piece
};

// One HTTP exchange as the request object made it, or a row the program adds
// itself (the code taken from the login browser). The request's address,
// headers and bodies are kept as sent, secrets included: whatever shows or
// copies them masks them unless the user asked for them (see SecretMask).
struct ExchangeRecord {
    // Unsent: a request made in the log and not sent (yet), e.g. imported
    // from a curl command; it has no heads, answer or timings.
    // BrowserRequest: a top-level request of the login browser, as far as the
    // browser tells it (method and address; no heads or bodies).
    enum class Kind { Exchange, CodeCapture, Unsent, BrowserRequest };

    qint64 id = 0;  // given by the log, increasing
    Kind kind = Kind::Exchange;
    QDateTime startedAt;
    QString action;         // what the user did that caused it; empty when unknown
    qint64 resentFrom = 0;  // the id of the row this one was edited and resent from; 0: none
    QString method;
    QString url;                                    // as the program gave it
    QList<QPair<QString, QString>> requestHeaders;  // the ones the program set

    // Each request head as sent, one per hop of a redirect; lines without CRLF.
    QList<QList<QByteArray>> requestHeads;
    QList<LoggedPiece> body;
    qint64 bodySize = 0;
    QString requestContentType;
    bool multipart = false;
    QList<LoggedPart> parts;     // of a multipart body
    bool partsComplete = false;  // the structure parsed to its closing delimiter

    // Each answer head as received, the last being the answer's own.
    QList<QList<QByteArray>> answerHeads;
    int status = 0;
    QString answerContentType;
    KeptBytes answer;

    qint64 durationMs = 0;
    ExchangeTiming timing;     // curl's figures for the transfer's steps
    qint64 bytesSent = 0;      // request body bytes that went out
    qint64 bytesReceived = 0;  // answer body bytes that came in

    QString failure;  // why no answer came; empty when one did
    QString note;     // of a row the program adds itself

    bool answered() const { return kind == Kind::Exchange && failure.isEmpty(); }
    // Every byte of the request body is known (memory kept whole, files by path).
    bool bodyComplete() const {
        for (const LoggedPiece& piece : body)
            if (!piece.isFile() && !piece.bytes.complete()) return false;
        return true;
    }
};
