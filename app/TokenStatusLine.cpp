/*
 * Keeps a copy of the last token state and renders it again each second against the current time,
 * so the text moves on without a new state. Both show() and the timer end in refresh(), which
 * rewrites text, style and tooltip.
 */
#include "app/TokenStatusLine.h"

#include "client/TokenExpiryWarning.h"

TokenStatusLine::TokenStatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Label_Token"));
    setTextFormat(Qt::PlainText);  // the reason comes from the platform
    connect(&m_tick, &QTimer::timeout, this, &TokenStatusLine::refresh);
    m_tick.start(1000);
    refresh();
}

void TokenStatusLine::show(const TokenState& state) {
    m_state = state;
    refresh();
}

void TokenStatusLine::refresh() {
    const QDateTime now = QDateTime::currentDateTime();
    setText(m_state.statusText(now));
    // A request that brought no token is worth noticing: make it stand out.
    setStyleSheet(m_state.unchangedByRequest ? QStringLiteral("color: #a00000;") : QString());
    // Must follow setText and setStyleSheet: the warning is appended to the fresh text and its
    // colour overrides the one just set. As each refresh starts over, warnings don't pile up.
    warnOfExpiry(now);
    setToolTip(m_state.unchangedByRequest
                   ? QStringLiteral("上一次令牌请求没有拿到新令牌，原来的令牌未变")
                   : QStringLiteral("当前的访问令牌（只显示最后 6 个字符）"));
}

void TokenStatusLine::warnOfExpiry(const QDateTime& now) {
    const QString warning = TokenExpiryWarning::text(m_state, now);
    if (warning.isEmpty()) return;
    setText(text() + QStringLiteral(" · ") + warning);
    setStyleSheet(QStringLiteral("color: #a00000;"));
}
