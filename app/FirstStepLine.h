#pragma once

#include <QLabel>
#include <QTimer>

class ExchangeLog;
class clsQuillo;

// The next step for a first-time user, in the status bar, while the program
// runs against a platform on this machine (see FirstStep); hidden otherwise
// and once the walk is done. Looks at the client and the log once a second.
// It takes the room the token's line leaves and no more: on a narrow window
// it is cut with "…", the whole sentence in its tooltip and accessible name,
// rather than cutting the token's time left off.
class FirstStepLine : public QLabel {
    Q_OBJECT

public:
    FirstStepLine(const clsQuillo& quillo, const ExchangeLog& log, QWidget* parent);
    void refresh();
    // The whole sentence, however much of it fits.
    const QString& hint() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitting();
    bool callAnswered() const;

    const clsQuillo& m_quillo;
    const ExchangeLog& m_log;
    QTimer m_tick;
    QString m_hint;
};
