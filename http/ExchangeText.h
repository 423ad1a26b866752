#pragma once

#include <QString>

#include "http/ExchangeRecord.h"

// A logged exchange as text for the log's view, secrets masked unless the
// user asked to see them: the request line and headers, the body (a form as
// its fields beside the raw bytes, a multipart body as its parts), the
// answer's status line, headers and body. A body kept only in part says so
// and shows its two ends.
namespace ExchangeText {

enum class Secrets { Masked, Revealed };

QString address(const ExchangeRecord& record, Secrets secrets = Secrets::Masked);
QString statusCell(const ExchangeRecord& record);  // "200", or the reason no answer came
QString sizeText(qint64 bytes);                    // "532 B", "1.5 KiB", "256.0 MiB"
QString requestText(const ExchangeRecord& record, Secrets secrets = Secrets::Masked);
QString answerHeadText(const ExchangeRecord& record, Secrets secrets = Secrets::Masked);
// The answer body decoded by its charset; a part-kept body as
// head, a line naming what is left out, and tail.
QString answerBodyText(const ExchangeRecord& record, Secrets secrets = Secrets::Masked);

}  // namespace ExchangeText
