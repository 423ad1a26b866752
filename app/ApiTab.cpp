#include "app/ApiTab.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/BrowserControl.h"
#include "app/Controls.h"
#include "app/DesktopFonts.h"
#include "app/ExternalBrowser.h"
#include "app/FocusWalk.h"
#include "app/MessageSink.h"
#include "app/ParameterPanel.h"
#include "app/RequestGuard.h"
#include "client/clsQuillo.h"
#include "explorer/CatalogueError.h"
#include "explorer/CatalogueFile.h"
#include "explorer/CatalogueLine.h"
#include "explorer/DocSiteRoot.h"
#include "explorer/DocumentationCutout.h"
#include "explorer/DuplicateParameterError.h"
#include "explorer/ParameterGrid.h"
#include "explorer/ParameterNames.h"
#include "explorer/TestCall.h"
#include "explorer/TestCallDictionary.h"
#include "http/ExchangeLog.h"
#include "http/ExchangeText.h"
#include "settings/FileFunctions.h"
#include "text/Module_utf8.h"

using Controls::makeControl;

namespace {

// Passes every message on and keeps the last one, so that a handler can also
// say in a view what the box said.
class KeepingMessages : public MessageSink {
public:
    // Only a reference is kept, so the next sink must outlive this object; here both live for the
    // length of one call.
    explicit KeepingMessages(MessageSink& next) : m_next(next) {}
    void show(const QString& text, Icon icon) override {
        last = text;
        m_next.show(text, icon);
    }
    // Stays empty as long as no message has passed through.
    QString last;

private:
    MessageSink& m_next;
};

}  // namespace

ApiTab::ApiTab(TabContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_docSiteRoot(DocSiteRoot()) {
    // The controls come first: the member pointers have no initial value, and connectHandlers()
    // uses them.
    createControls();
    connectHandlers();
}

// ---- Controls -------------------------------------------------------------

void ApiTab::createControls() {
    // Left column: the catalogue and the conversion panel.
    Frame2 =
        makeControl<QGroupBox>(this, "Frame2", {120, 420, 6240, 9060}, QStringLiteral("API接口"));
    List_API = makeControl<QListWidget>(Frame2, "List_API", {120, 300, 6000, 6060});
    Cmd_LoadAPI = makeControl<QPushButton>(Frame2, "Cmd_LoadAPI", {120, 6480, 1800, 420},
                                           QStringLiteral("载入API接口"));
    Cmd_Clear = makeControl<QPushButton>(Frame2, "Cmd_Clear", {2040, 6480, 1200, 420},
                                         QStringLiteral("清除"));
    Frame4 = makeControl<QGroupBox>(Frame2, "Frame4", {120, 7020, 6000, 1920},
                                    QStringLiteral("UTF-8转化"));
    Label2 = makeControl<QLabel>(Frame4, "Label2", {180, 375, 300, 300}, QStringLiteral("原"));
    Text_utf8 = makeControl<LongLineEdit>(Frame4, "Text_utf8", {540, 360, 5280, 330}, m_ctx.files,
                                          m_ctx.messages);
    Label3 = makeControl<QLabel>(Frame4, "Label3", {180, 855, 300, 300}, QStringLiteral("转"));
    Text_utf8encode = makeControl<LongLineEdit>(Frame4, "Text_utf8encode", {540, 840, 5280, 330},
                                                m_ctx.files, m_ctx.messages);
    // Screen readers hear each input by the label beside it, not by the frame around it.
    Frame4->setAccessibleName(Frame4->title());
    List_API->setAccessibleName(QStringLiteral("API接口列表"));
    Text_utf8->setAccessibleName(Label2->text());
    Text_utf8encode->setAccessibleName(Label3->text());
    Cmd_utf8Encode = makeControl<QPushButton>(Frame4, "Cmd_utf8Encode", {540, 1320, 1200, 420},
                                              QStringLiteral("转换"));
    Cmd_utf8Decode = makeControl<QPushButton>(Frame4, "Cmd_utf8Decode", {1860, 1320, 1200, 420},
                                              QStringLiteral("反转"));

    // Right column, top to bottom.
    Frame_param = makeControl<QGroupBox>(this, "Frame_param", {6480, 420, 8775, 2295},
                                         QStringLiteral("参数"));
    label_ParamName_0 = makeControl<QLabel>(Frame_param, "label_ParamName_0",
                                            ParameterGrid::DesignLabel, QStringLiteral("参数名"));
    label_ParamName_0->setProperty("index", 0);
    label_ParamName_0->setTextFormat(Qt::PlainText);  // a parameter name, never markup
    Text_ParamValue_0 =
        makeControl<QLineEdit>(Frame_param, "Text_ParamValue_0", ParameterGrid::DesignBox);
    Text_ParamValue_0->setProperty("index", 0);
    Text_ParamValue_0->setAccessibleName(label_ParamName_0->text());
    label_ParamName = {label_ParamName_0};
    Text_ParamValue = {Text_ParamValue_0};

    Frame6 = makeControl<QGroupBox>(this, "Frame6", {6480, 2820, 8775, 3300},
                                    QStringLiteral("参数说明"));
    Web3 = makeControl<BrowserControl>(Frame6, "Web3", {120, 300, 8535, 2880}, &m_ctx.profile);
    // It shows markup cut out of a fetched page: no script, and nothing but what we give it.
    Web3->setJavaScriptEnabled(false);
    Web3->setOnlyProgramNavigations(true);
    DesktopFonts::useSansSerifCjk(Web3);
    DesktopFonts::keepHeadingsWhole(Web3);
    Web3->setAccessibleName(Frame6->title());
    Cmd_Test = makeControl<QPushButton>(this, "Cmd_Test", {6480, 6240, 1800, 420},
                                        QStringLiteral("测试结果"));
    Cmd_Help = makeControl<QPushButton>(this, "Cmd_Help", {8400, 6240, 2400, 420},
                                        QStringLiteral("官方对该接口说明"));
    Frame5 =
        makeControl<QGroupBox>(this, "Frame5", {6480, 6780, 8775, 2700}, QStringLiteral("结果"));
    Text_Test = ResultBox::makeDesigned(Frame5, "Text_Test", {120, 300, 8535, 2280}, m_ctx.files,
                                        m_ctx.messages);
    Text_Test->setAccessibleName(QStringLiteral("测试结果"));
}

// ---- Handlers -------------------------------------------------------------

void ApiTab::connectHandlers() {
    connect(Cmd_utf8Encode, &QPushButton::clicked, this, &ApiTab::Cmd_utf8Encode_Click);
    connect(Cmd_utf8Decode, &QPushButton::clicked, this, &ApiTab::Cmd_utf8Decode_Click);
    connect(Cmd_LoadAPI, &QPushButton::clicked, this, &ApiTab::Cmd_LoadAPI_Click);
    connect(Cmd_Clear, &QPushButton::clicked, this, &ApiTab::Cmd_Clear_Click);
    connect(Cmd_Help, &QPushButton::clicked, this, &ApiTab::Cmd_Help_Click);
    connect(Cmd_Test, &QPushButton::clicked, this, &ApiTab::Cmd_Test_Click);

    // The list's click event: once for every selection by mouse or keyboard,
    // and once more for a click on the line already selected. A press that
    // selects another line runs the handler through the selection change, so
    // its click is not counted again. (The view itself emits no click for the
    // second half of a double click.)
    connect(List_API, &QListWidget::itemSelectionChanged, this, &ApiTab::List_API_Click);
    // Mouse events of a scrolling view arrive at its viewport, so a filter on the list itself
    // would not see the press.
    List_API->viewport()->installEventFilter(this);
    connect(List_API, &QListWidget::clicked, this, [this](const QModelIndex& index) {
        // With row 3 selected, a press on row 3 stores 3 and the click matches, so the handler
        // runs again. A press on row 5 also stores 3; the selection change runs the handler, and
        // the click on 5 does not match.
        if (index.row() == m_selectedAtPress) List_API_Click();
    });
}

bool ApiTab::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the list handles the press, so before it changes the selection.
    if (watched == List_API->viewport() && event->type() == QEvent::MouseButtonPress)
        m_selectedAtPress = selectedRow();
    // The press is only noted, not consumed, so the list still gets it and can change its
    // selection.
    return QWidget::eventFilter(watched, event);
}

// Qt keeps the current row and the selected row apart: a row can be current without being
// selected, for example while clear() is dropping the selection. Both must hold here, otherwise
// the handler would act on a line the user has not chosen.
int ApiTab::selectedRow() const {
    const int row = List_API->currentRow();
    if (row < 0) return -1;
    const QListWidgetItem* item = List_API->item(row);
    return item && item->isSelected() ? row : -1;
}

void ApiTab::showBlankPage() { Web3->navigate(QStringLiteral("about:blank")); }

void ApiTab::Cmd_utf8Encode_Click() {
    Text_utf8encode->setText(Module_utf8::UTF8Encode(Text_utf8->text()));
}

// Both directions read the upper box and write the lower one. To turn a result back, it has to be
// put into the upper box first.
void ApiTab::Cmd_utf8Decode_Click() {
    Text_utf8encode->setText(Module_utf8::UTF8Decode(Text_utf8->text()));
}

void ApiTab::Cmd_LoadAPI_Click() {
    // Emptied before the file is looked at, so after any of the failures below the list is empty
    // rather than showing lines from an earlier load.
    List_API->clear();
    const QString path = m_ctx.programFolder + QStringLiteral("/quilloapi.txt");
    if (!Module_func::IsFileExist(path)) {
        m_ctx.messages.show(QStringLiteral("API接口列表文件丢失!"), MessageSink::Icon::None);
        return;
    }
    QStringList lines;
    try {
        // Reading can still fail after the existence check, so the error is caught here and its
        // own text shown.
        lines = CatalogueFile::readLines(path);
    } catch (const CatalogueError& error) {
        m_ctx.messages.show(error.message(), MessageSink::Icon::Warning);
        return;
    }
    // An empty file is no error to the reader, but without a message the button would seem to have
    // done nothing.
    if (lines.isEmpty()) {
        m_ctx.messages.show(QStringLiteral("API接口列表文件是空的：%1").arg(path),
                            MessageSink::Icon::Information);
        return;
    }
    List_API->addItems(lines);
}

void ApiTab::Cmd_Clear_Click() { List_API->clear(); }

void ApiTab::List_API_Click() {
    const int row = selectedRow();
    if (row < 0) return;
    CatalogueLine selected;
    try {
        selected = CatalogueLine::parse(List_API->item(row)->text(), m_docSiteRoot);
    } catch (const CatalogueError& error) {
        selectNothing(error.message());
        m_ctx.messages.show(error.message(), MessageSink::Icon::Warning);
        return;
    }
    m_refusal.clear();
    m_selectedLine = List_API->item(row)->text();
    sApiPath = selected.path;
    sApiParam = selected.param;
    sApiMethod = selected.method;
    sApiDocUrl = selected.docUrl;
    Frame_param->setTitle(CatalogueLine::frameCaption(sApiMethod));
    label_ParamName.at(0)->show();
    Text_ParamValue.at(0)->show();
    ParameterPanel::rebuild(label_ParamName, Text_ParamValue, ParameterNames::split(sApiParam));
    orderFocus();
    showDocumentation();
}

void ApiTab::selectNothing(const QString& why) {
    m_refusal = why;
    m_selectedLine.clear();
    sApiPath.clear();
    sApiParam.clear();
    sApiMethod.clear();
    sApiDocUrl.clear();
    Frame_param->setTitle(CatalogueLine::frameCaption(sApiMethod));
    ParameterPanel::rebuild(label_ParamName, Text_ParamValue, {});
    // Not even the one empty row of a method without parameters: nothing to type into.
    label_ParamName.at(0)->hide();
    Text_ParamValue.at(0)->hide();
    showNoDocumentation(why);
}

void ApiTab::showNoDocumentation(const QString& why) {
    Web3->replaceBodyHtml(DocumentationCutout::StylePrefix.toString() +
                          QStringLiteral("<p>无法显示接口说明：") + why.toHtmlEscaped() +
                          QStringLiteral("</p>"));
}

void ApiTab::showDocumentation() {
    KeepingMessages messages(m_ctx.messages);
    QString html;
    const bool shown = RequestGuard::run(messages, [&] {
        const ExchangeAction action(QStringLiteral("接口说明"));
        html = DocumentationCutout::viewHtml(m_ctx.quillo.httpGet(sApiDocUrl, nullptr, false));
    });
    // The box has told why; the view keeps saying it until the next selection.
    if (shown)
        Web3->replaceBodyHtml(html);
    else
        showNoDocumentation(messages.last);
}

void ApiTab::orderFocus() {
    QList<QWidget*> chain{List_API,        Cmd_LoadAPI,    Cmd_Clear,     Text_utf8,
                          Text_utf8encode, Cmd_utf8Encode, Cmd_utf8Decode};
    for (QLineEdit* box : Text_ParamValue) chain << box;
    chain << Web3 << Cmd_Test << Cmd_Help << Text_Test;
    FocusWalk::order(chain);
}

void ApiTab::Cmd_Help_Click() {
    if (!m_refusal.isEmpty()) {
        m_ctx.messages.show(m_refusal, MessageSink::Icon::Information);
        return;
    }
    if (sApiDocUrl.isEmpty()) {
        m_ctx.messages.show(QStringLiteral("请先在API接口列表中选择一个接口。"),
                            MessageSink::Icon::Information);
        return;
    }
    if (!m_ctx.browser.open(sApiDocUrl))
        m_ctx.messages.show(QStringLiteral("无法在浏览器中打开接口说明：%1").arg(sApiDocUrl),
                            MessageSink::Icon::Warning);
}

namespace {

qint64 lastExchangeId(const ExchangeLog* log) {
    const auto rows = log ? log->rows() : QList<ExchangeLog::Row>{};
    return rows.isEmpty() ? 0 : rows.last()->id;
}

// The last exchange of the call: its status, or curl's reason when no answer came.
QString outcomeSince(const ExchangeLog* log, qint64 lastBefore) {
    if (!log) return QString();
    const auto rows = log->rows();
    if (rows.isEmpty() || rows.last()->id <= lastBefore) return QString();
    return ExchangeText::statusCell(*rows.last());
}

}  // namespace

void ApiTab::Cmd_Test_Click() {
    const TestCall::SubmitKind kind = TestCall::submitKindOf(sApiMethod);
    if (kind == TestCall::SubmitKind::None) {
        m_ctx.messages.show(notSentText(), MessageSink::Icon::Information);
        return;
    }
    ParamDict dict;
    const TestCall::ParameterRows rows = ParameterPanel::rows(label_ParamName, Text_ParamValue);
    try {
        dict = TestCall::buildDictionary(kind, rows);
    } catch (const DuplicateParameterError& error) {
        m_ctx.messages.show(error.message() + QStringLiteral("，请求没有发送。"),
                            MessageSink::Icon::Warning);
        return;
    }
    m_history.add({QDateTime::currentDateTime(),
                   m_selectedLine,
                   QStringLiteral("%1（%2）").arg(sApiPath, sApiMethod),
                   rows,
                   {}});
    emit testCallRecorded();
    const qint64 before = lastExchangeId(m_ctx.quillo.requests().log);
    RequestGuard::run(m_ctx.messages, [&] {
        const ExchangeAction action(QStringLiteral("测试结果"));
        Text_Test->setPlainText(
            TestCall::run(m_ctx.quillo, kind, TestCall::requestPath(sApiPath), dict));
    });
    m_history.setNewestOutcome(outcomeSince(m_ctx.quillo.requests().log, before));
    emit testCallRecorded();
}

// Why 测试结果 sends nothing for the selection as it stands.
QString ApiTab::notSentText() const {
    if (!m_refusal.isEmpty()) return QStringLiteral("请求没有发送。") + m_refusal;
    if (sApiDocUrl.isEmpty()) return QStringLiteral("请先在API接口列表中选择一个接口。");
    return QStringLiteral("提交方式“%1”不是 get、post 或 postmul，请求没有发送。").arg(sApiMethod);
}

bool ApiTab::restoreTestCall(const TestCallHistory::Entry& entry) {
    int found = -1;
    // Stops at the first match: in a list A, B, B an entry for B gives row 1. The comparison is
    // exact, so a line edited in the catalogue file since the call is not found.
    for (int i = 0; i < List_API->count() && found < 0; ++i)
        if (List_API->item(i)->text() == entry.catalogueLine) found = i;
    if (found < 0) {
        m_ctx.messages.show(
            QStringLiteral("API接口列表中没有这个接口：%1。请先载入API接口。").arg(entry.method),
            MessageSink::Icon::Information);
        return false;
    }
    // Selecting the line builds a fresh, empty panel (also when it is selected already).
    if (selectedRow() == found)
        List_API_Click();
    else
        List_API->setCurrentRow(found);
    // Values go back by position, and only where the name still matches. Both bounds are needed
    // because the two lengths may differ: with three saved rows and two boxes, only indices 0 and
    // 1 are tried.
    for (qsizetype i = 0; i < entry.rows.size() && i < Text_ParamValue.size(); ++i)
        if (label_ParamName[i]->text() == entry.rows[i].first)
            Text_ParamValue[i]->setText(entry.rows[i].second);
    // True says that the line was found, not that each saved value went back into a box.
    return true;
}
