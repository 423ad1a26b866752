/*
 * Builds the stop message from the limit itself: 256 MiB, 268435456 bytes.
 */
#include "http/AnswerLimit.h"

namespace AnswerLimit {

QString exceededReason() {
    return QStringLiteral("回答超过了 %1 MiB（%2 字节）的上限，已停止接收")
        .arg(Bytes >> 20)
        .arg(Bytes);
}

}  // namespace AnswerLimit
