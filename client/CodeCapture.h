#pragma once

#include <QString>

// Which authorization code the client holds once the login browser has
// finished a page. The platform puts the code in the redirect's query.
namespace CodeCapture {

// "?code=" (any letter case) and then 1 to 100 letters, digits or underscores.
QString codePattern();

// The code to keep after a page at address has completed. An address without
// "code" (exact case) keeps current; any other address gives the first match
// of codePattern(), or the empty text when there is none, so the
// authorization page itself (response_type=code) clears a stale code.
// Throws Module_func::PatternError only if matching cannot be completed.
QString codeAfterPage(const QString& address, const QString& current);

}  // namespace CodeCapture
