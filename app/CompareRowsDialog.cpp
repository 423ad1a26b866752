/*
 * Shows how two logged exchanges differ, as read-only plain text. The constructor copies both
 * records, builds the widgets and fills the text once; each toggle of the check box then runs the
 * comparison again on those copies.
 */
#include "app/CompareRowsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "http/ExchangeDiff.h"
#include "http/ExchangeText.h"

namespace {
QString rowName(const ExchangeRecord& r) {
    return QStringLiteral("#%1 %2 %3").arg(r.id).arg(r.method, ExchangeText::address(r));
}
}  // namespace

CompareRowsDialog::CompareRowsDialog(const ExchangeRecord& left, const ExchangeRecord& right,
                                     QWidget* parent)
    : QDialog(parent), m_left(left), m_right(right) {
    setObjectName(QStringLiteral("Dialog_CompareRows"));
    setWindowTitle(QStringLiteral("比较两行"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Both names go in with one arg() call, which does not scan what it inserts: a left address
    // holding %2F keeps it, where a second chained arg() would take its %2 as the place for the
    // right name.
    auto* sides =
        new QLabel(QStringLiteral("左：%1\n右：%2").arg(rowName(left), rowName(right)), this);
    sides->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Check_CompareDifferencesOnly = new QCheckBox(QStringLiteral("只看不同"), this);
    Check_CompareDifferencesOnly->setObjectName(QStringLiteral("Check_CompareDifferencesOnly"));
    // Ticked before toggled is connected: show() would otherwise run here, before Text_Compare
    // exists.
    Check_CompareDifferencesOnly->setChecked(true);
    Text_Compare = new QPlainTextEdit(this);
    Text_Compare->setObjectName(QStringLiteral("Text_Compare"));
    Text_Compare->setReadOnly(true);
    Text_Compare->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_Compare->setAccessibleName(QStringLiteral("两行的差异"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sides);
    layout->addWidget(Check_CompareDifferencesOnly);
    layout->addWidget(Text_Compare, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Check_CompareDifferencesOnly, &QCheckBox::toggled, this, &CompareRowsDialog::show);
    resize(760, 520);
    show();
}

// Hides QWidget::show(), which is not virtual: the constructor's call fills the text and does not
// put the window on screen.
void CompareRowsDialog::show() {
    const bool only = Check_CompareDifferencesOnly->isChecked();
    const QString text = ExchangeDiff::text(ExchangeDiff::compare(m_left, m_right), only);
    Text_Compare->setPlainText(text.isEmpty() ? QStringLiteral("两行逐字段相同。") : text);
}
