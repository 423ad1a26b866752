#pragma once

#include <QString>
#include <QtGlobal>

// The most one answer's body may hold. Real answers of the platform are a few
// kilobytes, documentation pages a few megabytes; a server that keeps
// streaming past this is stopped instead of taking all memory.
namespace AnswerLimit {

inline constexpr qint64 Bytes = qint64(256) << 20;

// Why the transfer ended, for the message: names the limit.
QString exceededReason();

}  // namespace AnswerLimit
