#pragma once

#include <QLabel>
#include <QTimer>

#include "client/TokenState.h"

// The token's state in the window's status bar; the time left counts down.
class TokenStatusLine : public QLabel {
    Q_OBJECT

public:
    explicit TokenStatusLine(QWidget* parent);

    void show(const TokenState& state);
    const TokenState& state() const { return m_state; }

private:
    void refresh();
    void warnOfExpiry(const QDateTime& now);

    TokenState m_state;
    QTimer m_tick;
};
