#pragma once

#include <QByteArray>
#include <QList>

#include "http/ExchangeLog.h"

// Rows of the request log as a HAR 1.2 document, one entry per HTTP row
// (sent or not) in the given order; the login browser's code captures are no
// HTTP requests of the program and are left out (the log's comment counts
// them). Masked, every secret goes as "***" as in the log's own views: in
// the address and its query, the headers, form fields, multipart parts and
// JSON members of the answer; Revealed only when the user asks. A body the
// log kept only in part keeps its whole length in the size, its first bytes
// as the text, and says it is cut ("_cut", and a comment); its last bytes
// follow in "_textTail".
namespace HarWriter {

enum class Secrets { Masked, Revealed };

QByteArray document(const QList<ExchangeLog::Row>& rows, Secrets secrets,
                    const QString& creatorVersion);

}  // namespace HarWriter
