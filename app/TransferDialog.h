#pragma once

#include <QProgressDialog>
#include <QString>

// The dialog of a request that takes a while: what has gone out and come
// back so far, and Cancel. It stays open until the transfer has ended, also
// after Cancel; Escape and the close button ask to cancel as well.
class TransferDialog : public QProgressDialog {
    Q_OBJECT

public:
    TransferDialog(const QString& host, QWidget* parent);

    void showProgress(qint64 sent, qint64 sendTotal, qint64 received, qint64 receiveTotal);
    // After Cancel: the button is spent, the text says the request is ending.
    void showCancelling();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_host;
    bool m_cancelling = false;
};
