#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "http/ExchangeRecord.h"
#include "http/RequestBody.h"

// What a request body says, for a person: a form body as its fields, a
// multipart body as its parts. Works on the pieces the body was sent from,
// reading no file: a file piece is known by its size alone.
namespace BodyDescription {

// The boundary of a "multipart/…; boundary=…" content type; empty when none.
QByteArray boundaryOf(const QString& contentType);

// The parts of a multipart body, in order; complete is set when the closing
// delimiter was reached. A text value is kept up to textLimit bytes.
QList<LoggedPart> multipartParts(const QList<BodyPiece>& pieces, const QByteArray& boundary,
                                 qint64 textLimit, bool* complete = nullptr);

struct FormField {
    QString name;
    QString value;
};
// name=value pairs split at "&", %XX decoded as the platform reads them
// ("+" stays a plus), a piece without "=" joined back onto the value before
// it; bytes that are not UTF-8 show as U+FFFD.
QList<FormField> formFields(const QByteArray& body);

}  // namespace BodyDescription
