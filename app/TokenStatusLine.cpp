#include "app/TokenStatusLine.h"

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
    setText(m_state.statusText(QDateTime::currentDateTime()));
    // A request that brought no token is worth noticing: make it stand out.
    setStyleSheet(m_state.unchangedByRequest ? QStringLiteral("color: #a00000;") : QString());
    setToolTip(m_state.unchangedByRequest
                   ? QStringLiteral("上一次令牌请求没有拿到新令牌，原来的令牌未变")
                   : QStringLiteral("当前的访问令牌（只显示最后 6 个字符）"));
}
