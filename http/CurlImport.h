#pragma once

#include <QString>

#include "http/CurlImportError.h"
#include "http/ExchangeRecord.h"

// A curl command line read into an unsent row of the request log: the
// request that curl itself would send for it (method, address, the headers
// the command sets or implies, the body byte for byte, a file part by its
// path). Understands what copy as curl writes (-sS, --globoff, -L,
// --max-redirs, -I, -X, -H, --data-binary with @file) and -d/--data,
// --data-raw, --data-urlencode, -F/--form, -G/--get, -u/--user and the
// address (--url too). Anything else is refused by name, never dropped.
namespace CurlImport {

// workingFolder: where relative @file names are read from. Throws CurlImportError.
ExchangeRecord parse(const QString& command, const QString& workingFolder);

// The command's words as a POSIX shell splits them: quotes, backslashes and
// backslash-newline; refuses expansions ($, `) and unclosed quotes.
QStringList shellWords(const QString& command);

}  // namespace CurlImport
