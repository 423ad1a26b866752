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
    // An emptied token is what the next call will trip over: make it stand out.
    setStyleSheet(m_state.emptiedByRequest ? QStringLiteral("color: #a00000;") : QString());
    setToolTip(
        m_state.emptiedByRequest
            ? QStringLiteral("上一次令牌请求没有拿到令牌，字段已被清空；请重新登录后再“授权”")
            : QStringLiteral("当前的访问令牌（只显示最后 6 个字符）"));
}
