#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "http/ExchangeLog.h"

// The request log's rows for a table view: one line per exchange, secrets
// masked. Follows the log as it grows and drops its oldest rows; changes
// made on another thread arrive through the event loop.
class RequestLogModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Time, Action, Method, Address, Status, Duration, Sent, Received, ColumnCount };

    explicit RequestLogModel(ExchangeLog& log, QObject* parent = nullptr);
    ~RequestLogModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    ExchangeLog::Row rowAt(int row) const;

signals:
    void rowsAppended();

private:
    void follow();
    QString withOrigin(const QString& action, const ExchangeRecord& record) const;

    ExchangeLog& m_log;
    QList<ExchangeLog::Row> m_rows;
};
