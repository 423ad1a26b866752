#pragma once

#include <QString>

#include "http/ExchangeRecord.h"

// A logged exchange as text for the log's view, secrets always masked: the
// request line and headers, the body (a form as its fields beside the raw
// bytes, a multipart body as its parts), the answer's status line, headers
// and body. A body kept only in part says so and shows its two ends.
namespace ExchangeText {

QString address(const ExchangeRecord& record);     // the masked URL
QString statusCell(const ExchangeRecord& record);  // "200", or the reason no answer came
QString sizeText(qint64 bytes);                    // "532 B", "1.5 KiB", "256.0 MiB"
QString requestText(const ExchangeRecord& record);
QString answerHeadText(const ExchangeRecord& record);
// The answer body decoded by its charset and masked; a part-kept body as
// head, a line naming what is left out, and tail.
QString answerBodyText(const ExchangeRecord& record);

}  // namespace ExchangeText
