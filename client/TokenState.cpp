/*
 * Takes a snapshot of the client's token and renders it as one status line. A snapshot made
 * without a request has no arrival time, so no end can be worked out; one made from an answer that
 * brought a token gets the time passed in. An answer without a token copies the earlier snapshot
 * and adds a reason, which the line then shows ahead of the kept token.
 */
#include "client/TokenState.h"

#include "client/Module_Json.h"
#include "client/clsQuillo.h"

namespace {

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Seconds appear only below one hour: 90061 gives 1天1小时1分, 3600 gives 1小时0分.
QString durationText(qint64 seconds) {
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (days > 0) return QStringLiteral("%1天%2小时%3分").arg(days).arg(hours).arg(minutes);
    if (hours > 0) return QStringLiteral("%1小时%2分").arg(hours).arg(minutes);
    if (minutes > 0) return QStringLiteral("%1分%2秒").arg(minutes).arg(seconds % 60);
    return QStringLiteral("%1秒").arg(seconds);
}

}  // namespace

TokenState TokenState::fromClient(const clsQuillo& client) {
    TokenState state;
    state.tokenEnd = client.c_access_Token.right(6);
    bool ok = false;
    // toLongLong returns 0 for empty or non-numeric text, so ok is what separates an unknown
    // lifetime (-1) from a real zero.
    const qint64 expires = client.c_expires_in.toLongLong(&ok);
    state.expiresIn = ok ? expires : -1;
    state.uid = client.c_uid;
    return state;
}

TokenState TokenState::afterAnswer(const TokenState& before, const clsQuillo& client,
                                   const QString& answer, const QDateTime& at) {
    const QStringList members = Module_Json::GetJsonValues(
        answer, {QStringLiteral("access_token"), QStringLiteral("error_description"),
                 QStringLiteral("error")});
    // The new snapshot is read from the client's fields, not from the answer, so the client must
    // have stored the token before this call.
    if (!members[0].isEmpty()) {
        TokenState state = fromClient(client);
        state.obtainedAt = at;
        return state;
    }
    // The copy keeps the old token's end and arrival time; each branch below replaces the reason,
    // so repeated failures do not pile up.
    TokenState state = before;
    state.unchangedByRequest = true;
    const QString& description = members[1];
    const QString& error = members[2];
    if (!description.isEmpty())
        state.reason =
            error.isEmpty() ? description : QStringLiteral("%1（%2）").arg(description, error);
    else if (!error.isEmpty())
        state.reason = error;
    else
        state.reason = QStringLiteral("平台的回答中没有 access_token");
    return state;
}

QDateTime TokenState::validUntil() const {
    if (!obtainedAt.isValid() || expiresIn < 0) return {};
    return obtainedAt.addSecs(expiresIn);
}

QString TokenState::statusText(const QDateTime& now) const {
    if (unchangedByRequest) return unchangedText(now);
    if (tokenEnd.isEmpty()) return QStringLiteral("没有令牌");
    QString text = QStringLiteral("令牌 …%1").arg(tokenEnd);
    if (obtainedAt.isValid()) {
        text += QStringLiteral(" · 获取于 %1").arg(timeText(obtainedAt));
        const QDateTime until = validUntil();
        if (until.isValid()) {
            const qint64 left = now.secsTo(until);
            text += QStringLiteral(" · 有效至 %1").arg(timeText(until));
            text += left > 0 ? QStringLiteral(" · 剩余 %1").arg(durationText(left))
                             : QStringLiteral(" · 已过期");
        }
    } else {
        text += QStringLiteral(" · 读自设置文件，获取时间未知");
        if (expiresIn >= 0) text += QStringLiteral(" · 有效期 %1").arg(durationText(expiresIn));
    }
    if (!uid.isEmpty()) text += QStringLiteral(" · uid %1").arg(uid);
    return text;
}

// The failed request first, then the token that is still in force.
QString TokenState::unchangedText(const QDateTime& now) const {
    TokenState kept = *this;
    // Clearing the flag on the copy ends the recursion, since statusText would otherwise come
    // straight back here.
    kept.unchangedByRequest = false;
    return QStringLiteral("令牌未变：%1 · %2").arg(reason, kept.statusText(now));
}
