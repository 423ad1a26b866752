/*
 * Compares the token's end with the caller's clock and returns an expired notice, a countdown or
 * an empty string.
 */
#include "client/TokenExpiryWarning.h"

namespace TokenExpiryWarning {

QString text(const TokenState& state, const QDateTime& now) {
    const QDateTime until = state.validUntil();
    if (state.tokenEnd.isEmpty() || !until.isValid()) return {};
    const qint64 left = now.secsTo(until);
    if (left <= 0)
        return QStringLiteral("令牌已于 %1 过期，请“刷新授权”或重新授权")
            .arg(until.toString(QStringLiteral("HH:mm:ss")));
    // Exactly 300 seconds left already warns; 65 left reads 1 分 05 秒.
    if (left <= kLeadSeconds)
        return QStringLiteral("令牌将在 %1 分 %2 秒后过期，请“刷新授权”")
            .arg(left / 60)
            .arg(left % 60, 2, 10, QLatin1Char('0'));
    return {};
}

}  // namespace TokenExpiryWarning
