#pragma once

#include <QByteArray>
#include <QString>

#include "http/ExchangeRecord.h"

// A curl command line that sends what a logged request sent: the same
// method, the exact address as it went on the wire, the headers the program
// set and the body byte for byte (--data-binary, never a -F approximation).
// A multipart or binary body goes through a file the caller writes with
// writeBody(). Masked, the platform's secrets are hidden everywhere in the
// command and the body; Revealed only when the user asks for them.
namespace CurlCommand {

enum class Secrets { Masked, Revealed };

// Why the exact request cannot be rebuilt (a body kept only in part, a code
// capture row); empty when it can.
QString whyNot(const ExchangeRecord& record);

// The body must go through a file: multipart, or bytes a shell word cannot
// hold safely (NUL, not UTF-8, control characters other than tab and line breaks).
bool needsBodyFile(const ExchangeRecord& record);

// The body as it went out, files read from disk piece by piece; false and
// *error when a file is gone or no longer has its size.
bool writeBody(const ExchangeRecord& record, Secrets secrets, const QString& path, QString* error);

// bodyFile: where writeBody() wrote the body, when needsBodyFile().
QString command(const ExchangeRecord& record, Secrets secrets, const QString& bodyFile = {});

// One shell word in single quotes.
QString shellQuoted(const QString& text);

}  // namespace CurlCommand
