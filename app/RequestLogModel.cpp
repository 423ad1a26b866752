/*
 * Serves the rows of the exchange log to a table view from its own list of row pointers. A
 * listener set on the log leads to follow(), which runs on the model's thread, compares ids with
 * the log's current rows, drops rows from the front and appends new ones at the end. Cell texts
 * are made from the records when data() is asked for them. The comparison needs ids that are above
 * zero and grow from the first row to the last.
 */
#include "app/RequestLogModel.h"

#include <QBrush>
#include <QThread>

#include "http/ExchangeText.h"
#include "http/TokenTrail.h"

namespace {

// Which token a call carried, by a fingerprint that does not reveal it.
QString withTokenTag(const QString& action, const ExchangeRecord& r) {
    // An empty tag leaves the action as it is; an empty action leaves the tag alone, without the
    // separator.
    const QString tag = TokenTrail::tag(r);
    if (tag.isEmpty()) return action;
    return action.isEmpty() ? tag : action + QStringLiteral(" · ") + tag;
}

}  // namespace

RequestLogModel::RequestLogModel(ExchangeLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(log) {
    // Views must hear of row changes on the model's own thread, so a call from another thread is
    // queued. When several are queued, the first takes in what the log holds by then and a later
    // one may find nothing to add.
    m_log.setListener([this] {
        if (QThread::currentThread() == thread())
            follow();
        else
            QMetaObject::invokeMethod(this, &RequestLogModel::follow, Qt::QueuedConnection);
    });
    // Takes in the rows logged before the model existed.
    follow();
}

// The listener captures this, so it has to be replaced before the model is gone.
RequestLogModel::~RequestLogModel() { m_log.setListener({}); }

// With ids 3 to 7 shown and 5 to 9 in the log, ids 3 and 4 leave as rows 0 to 1, then 8 and 9 go
// in as rows 3 to 4.
void RequestLogModel::follow() {
    const QList<ExchangeLog::Row> now = m_log.rows();
    if (now.isEmpty() || m_rows.isEmpty() || now.first()->id > m_rows.last()->id) {
        // Emptied, or everything shown has gone: start again.
        if (!m_rows.isEmpty()) {
            beginResetModel();
            m_rows.clear();
            endResetModel();
        }
    } else {
        qsizetype dropped = 0;
        while (dropped < m_rows.size() && m_rows[dropped]->id < now.first()->id) ++dropped;
        if (dropped > 0) {
            beginRemoveRows({}, 0, int(dropped - 1));
            m_rows.remove(0, dropped);
            endRemoveRows();
        }
    }
    // Zero when no row is left, so the whole log then counts as new.
    const qint64 last = m_rows.isEmpty() ? 0 : m_rows.last()->id;
    QList<ExchangeLog::Row> fresh;
    for (const auto& row : now)
        if (row->id > last) fresh.append(row);
    if (fresh.isEmpty()) return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size() - 1));
    m_rows.append(fresh);
    endInsertRows();
    // Sent after endInsertRows(), when a view can already scroll to the new rows.
    emit rowsAppended();
}

int RequestLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RequestLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// A resentFrom of 0 means the row was not resent. The origin may have left the log since, and then
// a fixed text stands in for its time.
QString RequestLogModel::withOrigin(const QString& action, const ExchangeRecord& r) const {
    if (r.resentFrom == 0) return action;
    // A resent row names its origin by the time column of that row.
    const ExchangeLog::Row from = m_log.find(r.resentFrom);
    return action + QStringLiteral(" ← ") +
           (from ? from->startedAt.toString(QStringLiteral("HH:mm:ss.zzz"))
                 : QStringLiteral("已移出日志"));
}

ExchangeLog::Row RequestLogModel::rowAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

QVariant RequestLogModel::data(const QModelIndex& index, int role) const {
    const ExchangeLog::Row row = rowAt(index.row());
    if (!row) return {};
    const ExchangeRecord& r = *row;
    const bool exchange = r.kind == ExchangeRecord::Kind::Exchange;
    if (role == Qt::ForegroundRole && index.column() == Status) {
        if (!exchange) return {};
        if (!r.answered() || r.status >= 400) return QBrush(Qt::darkRed);
        return {};
    }
    // Relies on the order of Column: Duration, Sent and Received are the last three.
    if (role == Qt::TextAlignmentRole && index.column() >= Duration)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip repeats the cell's text, so a cell cut short by its column can still be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case Time:
            return r.startedAt.toString(QStringLiteral("HH:mm:ss.zzz"));
        case Action:
            return withTokenTag(withOrigin(r.action, r), r);
        case Method:
            return r.method;
        case Address:
            return ExchangeText::address(r);
        case Status:
            return ExchangeText::statusCell(r);
        case Duration:
            return exchange ? QStringLiteral("%1 ms").arg(r.durationMs) : QString();
        case Sent:
            return exchange ? ExchangeText::sizeText(r.bytesSent) : QString();
        case Received:
            return exchange ? ExchangeText::sizeText(r.bytesReceived) : QString();
        default:
            return {};
    }
}

QVariant RequestLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the order of Column; a new column needs its name at the same place.
    static const char* const names[] = {"时间", "动作", "方法", "地址",
                                        "状态", "用时", "发送", "接收"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}
