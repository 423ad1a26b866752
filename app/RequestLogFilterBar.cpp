/*
 * Narrows the request log to the rows that match three drop-downs and a search text. filter()
 * gathers the controls' state, apply() hands it to a proxy over the log's model, and the proxy
 * tests row by row while the source model keeps all its rows. Drop-down changes and Enter apply at
 * once, typed text after a pause. The choice of actions comes from the rows themselves, so
 * listActions() runs again when rows arrive or the model resets.
 */
#include "app/RequestLogFilterBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "app/RequestLogModel.h"

namespace {

class FilteredRows : public QSortFilterProxyModel {
public:
    FilteredRows(RequestLogModel* rows, QObject* parent)
        : QSortFilterProxyModel(parent), m_rows(rows) {
        setSourceModel(rows);
    }
    void setFilter(const ExchangeFilter& filter) {
        m_filter = filter;
        invalidateRowsFilter();
    }

protected:
    // The row number is the source model's, so it can go straight to rowAt(). An empty filter
    // accepts without fetching the record; a row whose record is gone is hidden once a filter is
    // set.
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        if (m_filter.isEmpty()) return true;
        const ExchangeLog::Row record = m_rows->rowAt(row);
        return record && m_filter.matches(*record);
    }

private:
    RequestLogModel* m_rows;
    ExchangeFilter m_filter;
};

QComboBox* combo(const char* name, const QString& spoken, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(spoken);
    box->setToolTip(spoken);
    // The dock may be narrow: a long action name must not widen it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    return box;
}

}  // namespace

RequestLogFilterBar::RequestLogFilterBar(RequestLogModel* rows, QWidget* parent)
    : QWidget(parent), m_rows(rows), m_shown(new FilteredRows(rows, this)) {
    Combo_LogAction = combo("Combo_LogAction", QStringLiteral("按动作筛选"), this);
    Combo_LogMethod = combo("Combo_LogMethod", QStringLiteral("按方法筛选"), this);
    Combo_LogStatus = combo("Combo_LogStatus", QStringLiteral("按状态筛选"), this);
    Combo_LogAction->addItem(QStringLiteral("全部动作"));
    Combo_LogMethod->addItem(QStringLiteral("全部方法"));
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH"})
        Combo_LogMethod->addItem(QString::fromLatin1(method), QString::fromLatin1(method));
    using S = ExchangeFilter::StatusClass;
    const std::pair<const char*, S> classes[] = {{"全部状态", S::Any},    {"2xx", S::Success},
                                                 {"3xx", S::Redirect},    {"4xx", S::ClientError},
                                                 {"5xx", S::ServerError}, {"失败", S::Failed}};
    // The enum travels as an int in the item's data, and filter() casts it back; the captions are
    // for display only.
    for (const auto& [caption, status] : classes)
        Combo_LogStatus->addItem(QString::fromUtf8(caption), int(status));
    Text_LogFind = new QLineEdit(this);
    Text_LogFind->setObjectName(QStringLiteral("Text_LogFind"));
    Text_LogFind->setPlaceholderText(QStringLiteral("查找地址、头部、请求体和回答体"));
    Text_LogFind->setAccessibleName(QStringLiteral("在日志中查找"));
    Text_LogFind->setClearButtonEnabled(true);
    Label_LogHidden = new QLabel(this);
    Label_LogHidden->setObjectName(QStringLiteral("Label_LogHidden"));

    auto* choices = new QHBoxLayout;
    choices->addWidget(Combo_LogAction, 2);
    choices->addWidget(Combo_LogMethod, 1);
    choices->addWidget(Combo_LogStatus, 1);
    auto* find = new QHBoxLayout;
    find->addWidget(Text_LogFind, 1);
    find->addWidget(Label_LogHidden);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(choices);
    layout->addLayout(find);

    // Connected only after the boxes are filled: the first addItem() moves the current index from
    // -1 to 0 and would already call apply().
    for (QComboBox* box : {Combo_LogAction, Combo_LogMethod, Combo_LogStatus})
        connect(box, &QComboBox::currentIndexChanged, this, &RequestLogFilterBar::apply);
    // Looking through every kept body takes a while (about 0.25 s for 500 rows
    // of 64 KiB answers): the text applies once typing pauses, not per key.
    m_typing.setSingleShot(true);
    m_typing.setInterval(250);
    connect(&m_typing, &QTimer::timeout, this, &RequestLogFilterBar::apply);
    connect(Text_LogFind, &QLineEdit::textChanged, &m_typing, qOverload<>(&QTimer::start));
    connect(Text_LogFind, &QLineEdit::returnPressed, this, &RequestLogFilterBar::apply);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &RequestLogFilterBar::listActions);
    connect(rows, &QAbstractItemModel::modelReset, this, &RequestLogFilterBar::listActions);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_shown, signal, this, &RequestLogFilterBar::countHidden);
    connect(m_shown, &QAbstractItemModel::modelReset, this, &RequestLogFilterBar::countHidden);
    // Rows already in the model send no signal, so the list and the count are set once by hand.
    listActions();
    countHidden();
}

ExchangeFilter RequestLogFilterBar::filter() const {
    ExchangeFilter f;
    // Index 0 means all actions and leaves the field empty. The first method entry carries no
    // data, so it too yields an empty string. With only 4xx chosen, the filter holds ClientError
    // and three empty strings.
    if (Combo_LogAction->currentIndex() > 0) f.action = Combo_LogAction->currentText();
    f.method = Combo_LogMethod->currentData().toString();
    f.status = ExchangeFilter::StatusClass(Combo_LogStatus->currentData().toInt());
    f.text = Text_LogFind->text();
    return f;
}

void RequestLogFilterBar::apply() {
    // Enter or a drop-down may come while the typing timer runs; stopping it avoids filtering a
    // second time for the same text.
    m_typing.stop();
    static_cast<FilteredRows*>(m_shown)->setFilter(filter());
    countHidden();
}

void RequestLogFilterBar::listActions() {
    // Each action once, in the order first seen; the chosen one stays chosen.
    QStringList actions;
    QSet<QString> seen;
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        const QString action = m_rows->rowAt(i)->action;
        if (!action.isEmpty() && !seen.contains(action)) {
            seen.insert(action);
            actions << action;
        }
    }
    QStringList listed;
    for (int i = 1; i < Combo_LogAction->count(); ++i) listed << Combo_LogAction->itemText(i);
    // New rows often bring no new action; the box is then left alone.
    if (listed == actions) return;
    const QString chosen =
        Combo_LogAction->currentIndex() > 0 ? Combo_LogAction->currentText() : QString();
    // Removing and adding items moves the current index, and each move would run apply(). The same
    // choice is restored at the end, so the filter needs no new run.
    const QSignalBlocker quiet(Combo_LogAction);
    while (Combo_LogAction->count() > 1) Combo_LogAction->removeItem(1);
    Combo_LogAction->addItems(actions);
    if (!chosen.isEmpty()) {
        // The active filter may name an action that no row carries any more. It is put back at the
        // end, so that the box still shows what is being filtered: with 发布 left in the rows and 登录
        // chosen, the list reads 全部动作, 发布, 登录.
        if (!actions.contains(chosen)) Combo_LogAction->addItem(chosen);
        Combo_LogAction->setCurrentText(chosen);
    }
}

void RequestLogFilterBar::countHidden() {
    // Source rows less accepted rows: 12 in the log and 9 accepted give 3. At 0 the label is
    // emptied, and the signal is sent all the same.
    const int hidden = m_rows->rowCount() - m_shown->rowCount();
    Label_LogHidden->setText(hidden > 0 ? QStringLiteral("筛选隐藏了 %1 行").arg(hidden)
                                        : QString());
    Label_LogHidden->setAccessibleName(Label_LogHidden->text());
    emit hiddenChanged(hidden);
}
