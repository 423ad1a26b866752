#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

#include "http/ExchangeRecord.h"
#include "http/RequestBody.h"

class HttpRequest;

// A logged request made editable, to send again: method, address, headers,
// and the body as its fields (a form's name/value pairs, a multipart body's
// parts with a file part by its path) or raw. Secrets stand as "***" and are
// filled with the program's current values only when the request is built.
// Left as it came, it builds the logged request byte for byte (with the
// secrets' current values).
struct ResendRequest {
    enum class BodyKind { None, Raw, Form, Multipart };
    struct Field {
        QString name;
        QString value;
        QByteArray written;  // the pair as it went out; empty for a field the user added
        QString loggedName;
        QString loggedValue;
    };
    struct Part {
        QString name;
        QString fileName;
        bool hasFileName = false;
        QString contentType;
        QString text;      // a text part's value
        QString filePath;  // a file part's source; empty for a text part
        LoggedPart logged;
    };
    // The current value of a secret by its name (access_token, client_secret, code).
    using Secrets = std::function<QString(const QString& name)>;

    qint64 fromId = 0;
    QString method;
    QString url;
    QList<QPair<QString, QString>> headers;
    BodyKind bodyKind = BodyKind::None;
    QByteArray raw;
    QList<Field> fields;
    QList<Part> parts;
    QByteArray boundary;

    // Empty and why in whyNot when the row cannot be sent again (a body kept
    // only in part, a row the program added itself).
    static std::optional<ResendRequest> fromRecord(const ExchangeRecord& record, QString* whyNot);

    QString wireUrl(const Secrets& secrets) const;
    QList<QPair<QString, QString>> wireHeaders(const Secrets& secrets) const;
    RequestBody wireBody(const Secrets& secrets) const;
    // Opens, sets the headers and sends; throws as HttpRequest does.
    void send(HttpRequest& request, const Secrets& secrets) const;

    QByteArray loggedBody;  // memory bytes of the logged body, for an unedited raw one
    QList<LoggedPiece> loggedPieces;
};
