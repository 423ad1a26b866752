#pragma once

#include <QString>
#include <stdexcept>

#include "http/ExchangeRecord.h"

// A curl command line read into an unsent row of the request log: the
// request that curl itself would send for it (method, address, the headers
// the command sets or implies, the body byte for byte, a file part by its
// path). Understands what copy as curl writes (-sS, --globoff, -L,
// --max-redirs, -I, -X, -H, --data-binary with @file) and -d/--data,
// --data-raw, --data-urlencode, -F/--form, -G/--get, -u/--user and the
// address (--url too). Anything else is refused by name, never dropped.
namespace CurlImport {

// Why a command cannot be read; message() is for a person (in Chinese) and
// names the option or word at fault.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// workingFolder: where relative @file names are read from. Throws Refused.
ExchangeRecord parse(const QString& command, const QString& workingFolder);

// The command's words as a POSIX shell splits them: quotes, backslashes and
// backslash-newline; refuses expansions ($, `) and unclosed quotes.
QStringList shellWords(const QString& command);

}  // namespace CurlImport
