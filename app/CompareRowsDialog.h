#pragma once

#include <QDialog>

#include "http/ExchangeRecord.h"

class QCheckBox;
class QPlainTextEdit;

// Two rows of the request log side by side as their differences, field by
// field (see ExchangeDiff); the secrets only as "same" or "differs".
class CompareRowsDialog : public QDialog {
    Q_OBJECT

public:
    CompareRowsDialog(const ExchangeRecord& left, const ExchangeRecord& right, QWidget* parent);

    QPlainTextEdit* Text_Compare;
    QCheckBox* Check_CompareDifferencesOnly;

private:
    void show();

    ExchangeRecord m_left;
    ExchangeRecord m_right;
};
