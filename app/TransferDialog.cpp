#include "app/TransferDialog.h"

#include <QCloseEvent>
#include <QPushButton>

#include "http/ExchangeText.h"

TransferDialog::TransferDialog(const QString& host, QWidget* parent)
    : QProgressDialog(parent), m_host(host) {
    // The stock dialog resets and hides itself on Cancel; this one has to stay
    // until the worker has stopped, so Cancel only reports.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    // Otherwise the bar reaching its maximum would reset and hide the dialog while the worker may
    // still be running.
    setAutoReset(false);
    setAutoClose(false);
    setMinimumDuration(0);
    setWindowModality(Qt::NonModal);  // the window's input is blocked by its owner
    setCancelButtonText(QStringLiteral("取消"));
    setRange(0, 0);
    setMinimumWidth(360);
    showProgress(0, 0, 0, 0);
}

void TransferDialog::showProgress(qint64 sent, qint64 sendTotal, qint64 received,
                                  qint64 receiveTotal) {
    const QString host = m_host.isEmpty() ? QStringLiteral("服务器") : m_host;
    const QString head = m_cancelling ? QStringLiteral("正在取消对 %1 的请求……").arg(host)
                                      : QStringLiteral("正在与 %1 通信……").arg(host);
    setLabelText(QStringLiteral("%1\n已发送 %2，已接收 %3")
                     .arg(head, ExchangeText::sizeText(sent), ExchangeText::sizeText(received)));
    // The answer's share once it is arriving; before that the body's, which
    // stays full while the answer is awaited.
    if (receiveTotal > 0 && received > 0) {
        setRange(0, 1000);
        setValue(static_cast<int>(qMin<qint64>(1000, received * 1000 / receiveTotal)));
    } else if (sendTotal > 0) {
        setRange(0, 1000);
        setValue(static_cast<int>(qMin<qint64>(1000, sent * 1000 / sendTotal)));
    } else {
        setRange(0, 0);  // nothing known yet: a moving bar
    }
}

void TransferDialog::showCancelling() {
    m_cancelling = true;
    if (auto* button = findChild<QPushButton*>()) button->setEnabled(false);
}

void TransferDialog::reject() {
    if (!m_cancelling) emit canceled();
}

void TransferDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
