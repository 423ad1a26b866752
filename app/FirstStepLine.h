#pragma once

#include <QLabel>
#include <QTimer>

class ExchangeLog;
class clsQuillo;

// The next step for a first-time user, in the status bar, while the program
// runs against a platform on this machine (see FirstStep); hidden otherwise
// and once the walk is done. Looks at the client and the log once a second.
class FirstStepLine : public QLabel {
    Q_OBJECT

public:
    FirstStepLine(const clsQuillo& quillo, const ExchangeLog& log, QWidget* parent);
    void refresh();

private:
    bool callAnswered() const;

    const clsQuillo& m_quillo;
    const ExchangeLog& m_log;
    QTimer m_tick;
};
