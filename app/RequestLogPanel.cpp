/*
 * Builds the log's window and keeps its panes in step with one row of the table. Changes of
 * selection, of the secrets and escapes boxes and of the model lead to showSelected(), which asks
 * selected() for the row and rebuilds the texts, the tree and the state of the buttons. Copying
 * and resending start from the same selected() row and report in Label_LogLimits, whose usual text
 * showSelected() puts back. The table works on the filter's rows while the model counts the log's,
 * so an index is mapped whenever it crosses between them.
 */
#include "app/RequestLogPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/RequestLogFilterBar.h"
#include "app/RequestLogModel.h"
#include "app/ResendDialog.h"
#include "http/ExchangeText.h"
#include "http/HttpRequest.h"
#include "http/SecretMask.h"
#include "http/TokenTrail.h"
#include "text/JsonOutline.h"

namespace {

// These values are both the button ids in m_views and the page numbers of Stack_LogAnswer, so the
// pages must be added in this order.
enum AnswerView { Raw, Formatted, Tree };

QPlainTextEdit* readOnlyBox(const char* name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Adds an item for each child of node and recurses into it; node itself gets none, so the root of
// the JSON does not appear. For {"a":[1,2]} the tree has "a" with the value "[2]", and under it
// "[0]" with 1 and "[1]" with 2.
void addTreeItems(QTreeWidgetItem* parent, const JsonOutline::Node& node,
                  JsonOutline::Escapes escapes) {
    const auto shown = [escapes](const QString& written) {
        return escapes == JsonOutline::Escapes::Decoded ? JsonOutline::decodeEscapes(written)
                                                        : written;
    };
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const JsonOutline::Node& child = node.children[i];
        // Array elements have no key and are shown by their position, counted from 0.
        const QString key = child.key.isEmpty() ? QStringLiteral("[%1]").arg(i) : shown(child.key);
        QString value = shown(child.scalar);
        // Objects and arrays show their number of children in place of a scalar: {3} is an object
        // with three members.
        if (child.type == JsonOutline::Node::Type::Object)
            value = QStringLiteral("{%1}").arg(child.children.size());
        else if (child.type == JsonOutline::Node::Type::Array)
            value = QStringLiteral("[%1]").arg(child.children.size());
        auto* item = new QTreeWidgetItem(parent, {key, value});
        addTreeItems(item, child, escapes);
    }
}

// Which row a resent one came from, by that row's time and line.
QString resentFromLine(const ExchangeLog& log, const ExchangeRecord& row) {
    // The origin is looked up by id each time, since the log may have dropped that row in the
    // meantime.
    const ExchangeLog::Row from = log.find(row.resentFrom);
    if (!from) return QStringLiteral("重发自一行已不在日志中的请求\n\n");
    return QStringLiteral("重发自 %1 的 %2 %3\n\n")
        .arg(from->startedAt.toString(QStringLiteral("HH:mm:ss.zzz")), from->method,
             ExchangeText::address(*from));
}

}  // namespace

// requests.log is dereferenced at once, so it must not be null. The order of the body matters in
// places: the filter bar needs m_model, the selection model exists for the filter's rows only
// after setModel(), and the last call fills the panes once everything they use is there.
RequestLogPanel::RequestLogPanel(const RequestContext& requests, QWidget* parent)
    : QWidget(parent),
      m_log(*requests.log),
      m_requests(requests),
      m_model(new RequestLogModel(*requests.log, this)),
      m_bodyFiles(QDir::tempPath()) {
    Grid_Log = new QTableView(this);
    Grid_Log->setObjectName(QStringLiteral("Grid_Log"));
    filterBar = new RequestLogFilterBar(m_model, this);
    filterBar->setObjectName(QStringLiteral("Bar_LogFilter"));
    // Shown when asked: on a small screen the log has no height to spare.
    filterBar->hide();
    Cmd_Resend = button("Cmd_Resend", QStringLiteral("编辑重发…"), this);
    Cmd_Resend->setToolTip(QStringLiteral(
        "编辑这一行的请求（方法、地址、请求头、请求体）后再发一次；不改动时按原来的字节发送"));
    connect(Cmd_Resend, &QPushButton::clicked, this, [this] { editAndResend(); });
    // The shortcut toggles the button just as a click does, so pressing it a second time hides the
    // bar again.
    Cmd_LogFilter = button("Cmd_LogFilter", QStringLiteral("筛选"), this);
    Cmd_LogFilter->setCheckable(true);
    Cmd_LogFilter->setToolTip(QStringLiteral("按动作、方法、状态和文本筛选日志 (Ctrl+F)"));
    Cmd_LogFilter->setShortcut(QKeySequence::Find);
    connect(Cmd_LogFilter, &QPushButton::toggled, this, [this](bool on) {
        filterBar->setVisible(on);
        if (on) filterBar->Text_LogFind->setFocus();
    });
    // The count goes on the button because the button stays in sight when the bar is hidden.
    connect(filterBar, &RequestLogFilterBar::hiddenChanged, this, [this](int hidden) {
        Cmd_LogFilter->setText(hidden > 0 ? QStringLiteral("筛选（隐藏 %1 行）").arg(hidden)
                                          : QStringLiteral("筛选"));
    });
    // From here on the indexes of the table and its selection belong to the filter's model, not to
    // m_model.
    Grid_Log->setModel(filterBar->shown());
    Grid_Log->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Log->setSelectionMode(QAbstractItemView::ExtendedSelection);  // two rows to compare
    // Whole rows are read, never a cell: Tab leaves the table rather than walking its cells.
    Grid_Log->setTabKeyNavigation(false);
    Grid_Log->setWordWrap(false);
    Grid_Log->verticalHeader()->hide();
    Grid_Log->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The address takes the width the other columns leave. Those get fixed widths in digits of the
    // current font, so they grow with it.
    Grid_Log->horizontalHeader()->setStretchLastSection(false);
    Grid_Log->horizontalHeader()->setSectionResizeMode(RequestLogModel::Address,
                                                       QHeaderView::Stretch);
    const int digit = fontMetrics().horizontalAdvance(u'0');
    Grid_Log->setColumnWidth(RequestLogModel::Time, digit * 13);
    // Room for the action and most of its token's fingerprint; the tooltip has it all.
    Grid_Log->setColumnWidth(RequestLogModel::Action, digit * 14);
    Grid_Log->setColumnWidth(RequestLogModel::Method, digit * 6);
    Grid_Log->setColumnWidth(RequestLogModel::Status, digit * 9);
    // Five digits and " ms", with the cell's margins.
    Grid_Log->setColumnWidth(
        RequestLogModel::Duration,
        fontMetrics().horizontalAdvance(QStringLiteral("99999 ms")) + digit * 3);
    Grid_Log->setColumnWidth(RequestLogModel::Sent, digit * 9);
    Grid_Log->setColumnWidth(RequestLogModel::Received, digit * 9);

    Text_LogRequest = readOnlyBox("Text_LogRequest", this);
    Text_LogAnswerHead = readOnlyBox("Text_LogAnswerHead", this);
    Text_LogAnswer = readOnlyBox("Text_LogAnswer", this);
    Text_LogJson = readOnlyBox("Text_LogJson", this);
    Tree_LogJson = new QTreeWidget(this);
    Tree_LogJson->setObjectName(QStringLiteral("Tree_LogJson"));
    Tree_LogJson->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
    Tree_LogJson->setColumnWidth(0, digit * 24);
    Stack_LogAnswer = new QStackedWidget(this);
    Stack_LogAnswer->setObjectName(QStringLiteral("Stack_LogAnswer"));
    Stack_LogAnswer->addWidget(Text_LogAnswer);
    Stack_LogAnswer->addWidget(Text_LogJson);
    Stack_LogAnswer->addWidget(Tree_LogJson);

    Opt_Raw = button("Opt_Raw", QStringLiteral("原文"), this);
    Opt_Formatted = button("Opt_Formatted", QStringLiteral("格式化"), this);
    Opt_Tree = button("Opt_Tree", QStringLiteral("树形"), this);
    // A button group is exclusive by default, so checking one view unchecks the other.
    m_views = new QButtonGroup(this);
    for (auto [b, id] : {std::pair{Opt_Raw, Raw}, {Opt_Formatted, Formatted}, {Opt_Tree, Tree}}) {
        b->setCheckable(true);
        m_views->addButton(b, id);
    }
    // Checked before idToggled is connected, so no answer is shown yet; showSelected() at the end
    // reads this choice through checkedId().
    Opt_Formatted->setChecked(true);
    Opt_Raw->setToolTip(QStringLiteral("回答体的原始文本"));
    Opt_Formatted->setToolTip(QStringLiteral("JSON 回答缩进显示，成员顺序和数字保持原样"));
    Opt_Tree->setToolTip(QStringLiteral("JSON 回答的树形视图"));

    Check_LogEscapes = new QCheckBox(QStringLiteral("转义原样"), this);
    Check_LogEscapes->setObjectName(QStringLiteral("Check_LogEscapes"));
    Check_LogEscapes->setToolTip(
        QStringLiteral("格式化和树形视图按回答原文显示 \\uXXXX 转义；不勾选时显示为字符"));

    Cmd_CopyCurl = button("Cmd_CopyCurl", QStringLiteral("复制为 curl"), this);
    Cmd_CopyCurl->setToolTip(
        QStringLiteral("复制一条发送相同字节的 curl 命令；令牌、密钥和授权码以 *** 代替"));
    Cmd_CopyCurlSecrets = button("Cmd_CopyCurlSecrets", QStringLiteral("复制（含密钥）"), this);
    Cmd_CopyCurlSecrets->setToolTip(
        QStringLiteral("复制含真实令牌、密钥和授权码的 curl 命令，请勿外传"));
    Cmd_ClearLog = button("Cmd_ClearLog", QStringLiteral("清空"), this);
    Check_LogSecrets = new QCheckBox(QStringLiteral("显示密钥"), this);
    Check_LogSecrets->setObjectName(QStringLiteral("Check_LogSecrets"));
    Check_LogSecrets->setToolTip(
        QStringLiteral("在上面的请求和回答中显示真实的令牌、密钥和授权码（表格中的地址仍隐去）"));

    // Read once and kept as m_limitsText, because the label is also used for messages and needs
    // its own text back afterwards.
    const ExchangeLog::Limits limits = m_log.limits();
    m_limitsText = QStringLiteral("只在内存中，最多 %1 行；请求体、回答体超过 %2 时只保留首尾")
                       .arg(limits.rowLimit)
                       .arg(ExchangeText::sizeText(limits.bodyLimit));
    Label_LogLimits = new QLabel(m_limitsText, this);
    Label_LogLimits->setObjectName(QStringLiteral("Label_LogLimits"));
    Label_LogLimits->setWordWrap(true);

    auto* answerBar = new QHBoxLayout;
    answerBar->addWidget(new QLabel(QStringLiteral("回答体："), this));
    answerBar->addWidget(Opt_Raw);
    answerBar->addWidget(Opt_Formatted);
    answerBar->addWidget(Opt_Tree);
    answerBar->addWidget(Check_LogEscapes);
    answerBar->addStretch();
    auto* answerPane = new QWidget(this);
    auto* answerLayout = new QVBoxLayout(answerPane);
    answerLayout->setContentsMargins(0, 0, 0, 0);
    answerLayout->addWidget(Text_LogAnswerHead, 2);
    answerLayout->addLayout(answerBar);
    answerLayout->addWidget(Stack_LogAnswer, 5);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Grid_Log);
    split->addWidget(Text_LogRequest);
    split->addWidget(answerPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 5);

    // Kept in m_tools for addToolButton(), which counts from the end of this row: the stretch and
    // Cmd_ClearLog must stay its last two items.
    auto* buttons = m_tools = new QHBoxLayout;
    buttons->addWidget(Cmd_CopyCurl);
    buttons->addWidget(Cmd_CopyCurlSecrets);
    buttons->addWidget(Check_LogSecrets);
    buttons->addStretch();
    buttons->addWidget(Cmd_ClearLog);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(filterBar);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    auto* limitsRow = new QHBoxLayout;
    limitsRow->addWidget(Label_LogLimits, 1);
    limitsRow->addWidget(Cmd_Resend);
    limitsRow->addWidget(Cmd_LogFilter);
    layout->addLayout(limitsRow);

    nameForScreenReaders();
    // Before the panes are shown: they show the row chosen last.
    connect(Grid_Log->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& added) {
                // A change that only deselects adds nothing and leaves the old choice, which is
                // why selected() checks that the row is still selected. The index is persistent,
                // so it moves along when rows are dropped above it or filtered, and turns invalid
                // when its own row goes.
                if (!added.isEmpty()) m_chosenLast = added.last().bottomRight();
            });
    // Both signals are needed. The current row can move without a change of selection, and the
    // selection can change while the current row stays; when both happen, the panes are simply
    // built twice.
    connect(Grid_Log->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RequestLogPanel::showSelected);
    connect(Grid_Log->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RequestLogPanel::showSelected);
    // Toggled, not clicked: a screen reader's toggle action checks the button without a click.
    connect(m_views, &QButtonGroup::idToggled, this, [this](int view, bool checked) {
        if (checked) showAnswerAs(view);
    });
    connect(Cmd_CopyCurl, &QPushButton::clicked, this,
            [this] { copyCurl(CurlCommand::Secrets::Masked); });
    connect(Cmd_CopyCurlSecrets, &QPushButton::clicked, this,
            [this] { copyCurl(CurlCommand::Secrets::Revealed); });
    connect(Cmd_ClearLog, &QPushButton::clicked, this, [this] { m_log.clear(); });
    // Masking and escapes are applied while the texts are built, so a change of either box means
    // building them again.
    connect(Check_LogSecrets, &QCheckBox::toggled, this, &RequestLogPanel::showSelected);
    connect(Check_LogEscapes, &QCheckBox::toggled, this, &RequestLogPanel::showSelected);
    connect(m_model, &RequestLogModel::rowsAppended, Grid_Log, &QTableView::scrollToBottom);
    connect(filterBar->shown(), &QAbstractItemModel::layoutChanged, this,
            &RequestLogPanel::showSelected);
    // A selection model that is reset emits no selection signals. Without this the panes would go
    // on showing a row after the log was emptied.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RequestLogPanel::showSelected);
    // Puts the panes and buttons into their state for no selection.
    showSelected();
}

// The row starts with five items, so the first button goes in at 3, right before the stretch; the
// next finds six items and goes in at 4, after the first.
void RequestLogPanel::addToolButton(QPushButton* button) {
    m_tools->insertWidget(m_tools->count() - 2, button);  // before the stretch and 清空
}

void RequestLogPanel::nameForScreenReaders() {
    Grid_Log->setAccessibleName(QStringLiteral("请求日志表"));
    Text_LogRequest->setAccessibleName(QStringLiteral("请求"));
    Text_LogAnswerHead->setAccessibleName(QStringLiteral("回答头"));
    Text_LogAnswer->setAccessibleName(QStringLiteral("回答体原文"));
    Text_LogJson->setAccessibleName(QStringLiteral("回答体格式化"));
    Tree_LogJson->setAccessibleName(QStringLiteral("回答体树形"));
    Label_LogLimits->setAccessibleName(QStringLiteral("日志说明"));
}

// Tries the row chosen last if it is still selected, then the current row if it is selected or
// nothing is, then the last of the selected rows. Example: rows 2 and 5 are selected with Ctrl,
// then 5 is deselected. Row 5 is still both the choice and the current row but no longer selected,
// so row 2 is taken.
ExchangeLog::Row RequestLogPanel::selected() const {
    // A screen reader selects rows without moving the current one: the selection counts first.
    // Of several selected rows, the one chosen last, by a click or a screen reader
    // (which selects without moving the current row).
    const QItemSelectionModel* selection = Grid_Log->selectionModel();
    const QModelIndexList chosen = selection->selectedRows();
    QModelIndex at = selection->currentIndex();
    if (m_chosenLast.isValid() && selection->isRowSelected(m_chosenLast.row()))
        at = m_chosenLast;
    else if (!chosen.isEmpty() && !selection->isRowSelected(at.row()))
        at = chosen.last();
    // With no index at all the mapped row is -1, for which rowAt() gives null; callers must expect
    // that.
    return m_model->rowAt(filterBar->shown()->mapToSource(at).row());
}

// A row that is out of range or hidden by the filter maps to an invalid index, and the selection
// then stays as it was.
void RequestLogPanel::selectRow(int row) {
    // row counts the log's rows; the table shows those the filter lets through.
    const QModelIndex shown = filterBar->shown()->mapFromSource(m_model->index(row, 0));
    // The program's own choice replaces the selection, whatever keys are held.
    if (shown.isValid())
        Grid_Log->selectionModel()->setCurrentIndex(
            shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Rebuilds everything that depends on the selected row. It also restores the limits text, so a
// message meant to stay in that label has to be set after any change of selection.
void RequestLogPanel::showSelected() {
    const ExchangeLog::Row row = selected();
    Cmd_CopyCurl->setEnabled(row != nullptr);
    Cmd_CopyCurlSecrets->setEnabled(row != nullptr);
    // Rows of other kinds hold no request to edit and send.
    Cmd_Resend->setEnabled(row && (row->kind == ExchangeRecord::Kind::Exchange ||
                                   row->kind == ExchangeRecord::Kind::Unsent));
    Label_LogLimits->setText(m_limitsText);
    if (!row) {
        Text_LogRequest->setPlainText(QStringLiteral("选择一行，查看请求和回答。"));
        Text_LogAnswerHead->clear();
        Text_LogAnswer->clear();
        Text_LogJson->clear();
        Tree_LogJson->clear();
        return;
    }
    const auto secrets = Check_LogSecrets->isChecked() ? ExchangeText::Secrets::Revealed
                                                       : ExchangeText::Secrets::Masked;
    // The row in the log is not changed by the box: masking is chosen anew each time a text is
    // made from it.
    QString request = ExchangeText::requestText(*row, secrets);
    if (row->resentFrom != 0) request.prepend(resentFromLine(m_log, *row));
    Text_LogRequest->setPlainText(request);
    QString answerHead = ExchangeText::answerHeadText(*row, secrets);
    // For a call refused because of its token, the head also tells what became of that token,
    // judged from the log's rows and the access token of now. m_secrets may be unset, and calling
    // an empty std::function would throw, so an empty string is passed instead.
    if (TokenTrail::refusedForToken(*row))
        answerHead += u'\n' + TokenTrail::fate(m_log.rows(), *row,
                                               m_secrets ? m_secrets(QStringLiteral("access_token"))
                                                         : QString());
    Text_LogAnswerHead->setPlainText(answerHead);
    // The JSON views are made from this text and not from the stored bytes, so they mask or reveal
    // exactly what the raw view does.
    const QString body = ExchangeText::answerBodyText(*row, secrets);
    Text_LogAnswer->setPlainText(body);
    // addTreeItems() only appends, so the items of the previous row have to go first.
    Tree_LogJson->clear();
    // An incomplete answer is not parsed at all. A lone scalar such as 42 parses but has nothing
    // to indent or unfold, so it counts as not JSON here.
    const auto json = row->answer.complete() ? JsonOutline::parse(body) : std::nullopt;
    const bool isJson = json.has_value() && json->type != JsonOutline::Node::Type::Scalar;
    Opt_Formatted->setEnabled(isJson);
    Opt_Tree->setEnabled(isJson);
    if (isJson) {
        const auto escapes = Check_LogEscapes->isChecked() ? JsonOutline::Escapes::AsWritten
                                                           : JsonOutline::Escapes::Decoded;
        Text_LogJson->setPlainText(JsonOutline::indented(*json, escapes));
        addTreeItems(Tree_LogJson->invisibleRootItem(), *json, escapes);
        // Opens the items at depth 0 and 1; deeper ones stay folded until the user opens them.
        Tree_LogJson->expandToDepth(1);
    } else {
        Text_LogJson->clear();
    }
    // Has to come after the buttons are enabled or disabled, since showAnswerAs() decides by the
    // state of Opt_Formatted.
    showAnswerAs(m_views->checkedId());
}

// With Tree checked and a plain text answer the raw page is shown, while the Tree button stays
// checked; the next JSON answer then opens as a tree again.
void RequestLogPanel::showAnswerAs(int view) {
    // Without JSON only the raw text is there to show; the choice is kept for the next row.
    Stack_LogAnswer->setCurrentIndex(Opt_Formatted->isEnabled() ? view : Raw);
}

// The clipboard and m_lastCopied change only after every check has passed and the body file, if
// one is needed, is written. On a refusal the previous copy stays in place and the label says why.
bool RequestLogPanel::copyCurl(CurlCommand::Secrets secrets) {
    const ExchangeLog::Row row = selected();
    if (!row) return false;
    const auto refuse = [&](const QString& why) {
        Label_LogLimits->setText(QStringLiteral("无法复制：") + why);
        return false;
    };
    // An empty reason means the row can be written as a command.
    if (const QString why = CurlCommand::whyNot(*row); !why.isEmpty()) return refuse(why);
    QString bodyFile;
    if (CurlCommand::needsBodyFile(*row)) {
        if (!m_bodyFiles.isValid()) return refuse(QStringLiteral("无法建立临时文件夹"));
        // The two kinds of copy get separate files, such as body-12.bin and body-12-secrets.bin
        // for the row with id 12. With one name, a masked copy would overwrite the file that an
        // earlier command with secrets still reads.
        const bool revealed = secrets == CurlCommand::Secrets::Revealed;
        bodyFile = m_bodyFiles.filePath(
            QStringLiteral("body-%1%2.bin").arg(row->id).arg(revealed ? "-secrets" : ""));
        QString error;
        // Written before the command is offered, so a command on the clipboard does not name a
        // file that could not be made.
        if (!CurlCommand::writeBody(*row, secrets, bodyFile, &error)) return refuse(error);
    }
    m_lastCopied = CurlCommand::command(*row, secrets, bodyFile);
    QApplication::clipboard()->setText(m_lastCopied);
    // The command with secrets needs its body file when it is run, so the user is told that the
    // file lasts only as long as the program.
    Label_LogLimits->setText(secrets == CurlCommand::Secrets::Masked
                                 ? QStringLiteral("已复制 curl 命令（密钥已隐去）")
                                 : QStringLiteral("已复制含密钥的 curl 命令%1")
                                       .arg(bodyFile.isEmpty()
                                                ? QString()
                                                : QStringLiteral("；请求体文件在程序关闭时删除")));
    return true;
}

// Returns null when no row is selected or its request cannot be rebuilt; in the second case the
// label gives the reason.
ResendDialog* RequestLogPanel::editAndResend() {
    const ExchangeLog::Row row = selected();
    if (!row) return nullptr;
    QString why;
    const auto request = ResendRequest::fromRecord(*row, &why);
    if (!request) {
        Label_LogLimits->setText(QStringLiteral("无法重发：") + why);
        return nullptr;
    }
    // The dialog deletes itself when closed, so the returned pointer must not be kept beyond that.
    auto* dialog = new ResendDialog(*request, m_secrets, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The edited request is read from the dialog at the moment it is accepted; a cancelled dialog
    // sends nothing.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { resend(dialog->request()); });
    // Returns at once, with the dialog still open; the sending happens later through accepted().
    dialog->open();
    return dialog;
}

// Sends on the calling thread and reports in the label: the status when an answer came, otherwise
// whether the request got no answer or was not sent because of a body file. Other exceptions pass
// through to the caller.
void RequestLogPanel::resend(const ResendRequest& request) {
    // A named local, so that it lives until the send is over; as a temporary it would end on this
    // line.
    const ExchangeAction action(QStringLiteral("重发"));
    // Without setSecrets() each secret asked for is filled in as an empty string.
    const auto secrets = m_secrets ? m_secrets : [](const QString&) { return QString(); };
    try {
        HttpRequest http(m_requests);
        request.send(http, secrets);
        Label_LogLimits->setText(QStringLiteral("已重发，回答状态 %1").arg(http.status()));
    } catch (const TransportError& e) {
        Label_LogLimits->setText(QStringLiteral("重发没有得到回答：") + e.message());
    } catch (const BodyFileError& e) {
        Label_LogLimits->setText(QStringLiteral("重发没有发出：") + e.message());
    }
}
