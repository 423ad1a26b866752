#pragma once

#include <QTimer>
#include <QWidget>

#include "http/ExchangeFilter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class RequestLogModel;

// The request log's filter: action, method, status class and a text to find,
// over the log's rows as a model for its table, and how many rows it hides.
class RequestLogFilterBar : public QWidget {
    Q_OBJECT

public:
    RequestLogFilterBar(RequestLogModel* rows, QWidget* parent);

    QComboBox* Combo_LogAction;
    QComboBox* Combo_LogMethod;
    QComboBox* Combo_LogStatus;
    QLineEdit* Text_LogFind;
    QLabel* Label_LogHidden;

    // The rows the filter lets through, in the log's order.
    QSortFilterProxyModel* shown() const { return m_shown; }
    ExchangeFilter filter() const;

signals:
    // How many of the log's rows the filter hides now.
    void hiddenChanged(int hidden);

private:
    void apply();
    void listActions();
    void countHidden();

    RequestLogModel* m_rows;
    QSortFilterProxyModel* m_shown;
    QTimer m_typing;
};
