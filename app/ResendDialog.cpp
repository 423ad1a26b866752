/*
 * Builds an editor from a copy of a logged request and turns the widgets back into a request on
 * demand. The constructor fills the widgets once from m_request, which nothing changes afterwards;
 * request() copies it and lays the widgets' present contents over the copy. The body has one page
 * per kind in a stack, and the kind of the logged request decides which page is shown and which
 * widgets request() reads. The preview goes through request() too, then asks the result for its
 * wire form with the secrets filled in.
 */
#include "app/ResendDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are page indexes of Stack_ResendBody, so their order must match the order of the
// addWidget calls in the constructor: the label is 0, the fields 1, the parts 2 and the raw text
// 3. A page inserted in one place only would show the wrong editor for a body.
enum Page { NoBody, FieldsPage, PartsPage, RawPage };

// Makes an empty grid with one column per heading; rows come later through addRow. The last column
// takes the spare width, which gives the room to the values and file paths.
QTableWidget* table(const char* name, const QString& spoken, const QStringList& columns,
                    QWidget* parent) {
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(spoken);
    grid->setHorizontalHeaderLabels(columns);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}

// Appends one row and gives each listed cell an item. The default readOnlyColumn of -1 equals no
// column index, so without that argument the whole row can be edited.
void addRow(QTableWidget* grid, const QStringList& cells, int readOnlyColumn = -1) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Only the editable flag is taken away, so the cell can still be selected and keeps its
        // normal look.
        if (c == readOnlyColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, c, item);
    }
}

// A grid position without an item yields a null pointer; reading it as an empty string lets
// callers go through rows without a check of their own.
QString cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// Both arguments are moved into the members, so the body must read m_request: the parameter named
// request is already emptied by then.
ResendDialog::ResendDialog(ResendRequest request, ResendRequest::Secrets secrets, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_secrets(std::move(secrets)) {
    setObjectName(QStringLiteral("Dialog_Resend"));
    setWindowTitle(QStringLiteral("编辑并重发"));
    Combo_ResendMethod = new QComboBox(this);
    Combo_ResendMethod->setObjectName(QStringLiteral("Combo_ResendMethod"));
    Combo_ResendMethod->setAccessibleName(QStringLiteral("方法"));
    // Being editable, the box takes methods outside the list. It also lets setCurrentText show a
    // logged method that the list lacks; a fixed list would ignore such a text and stay on its
    // first entry.
    Combo_ResendMethod->setEditable(true);
    Combo_ResendMethod->addItems({"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"});
    Combo_ResendMethod->setCurrentText(m_request.method);
    Text_ResendUrl = new QLineEdit(m_request.url, this);
    Text_ResendUrl->setObjectName(QStringLiteral("Text_ResendUrl"));
    Text_ResendUrl->setAccessibleName(QStringLiteral("地址"));
    Grid_ResendHeaders = table("Grid_ResendHeaders", QStringLiteral("请求头"),
                               {QStringLiteral("名称"), QStringLiteral("值")}, this);
    for (const auto& [name, value] : m_request.headers) addRow(Grid_ResendHeaders, {name, value});
    Cmd_ResendAddHeader = new QPushButton(QStringLiteral("添加请求头"), this);
    Cmd_ResendAddHeader->setObjectName(QStringLiteral("Cmd_ResendAddHeader"));

    Grid_ResendFields = table("Grid_ResendFields", QStringLiteral("表单字段"),
                              {QStringLiteral("名称"), QStringLiteral("值")}, this);
    for (const auto& field : m_request.fields) addRow(Grid_ResendFields, {field.name, field.value});
    Grid_ResendParts = table(
        "Grid_ResendParts", QStringLiteral("multipart 部分"),
        {QStringLiteral("名称"), QStringLiteral("种类"), QStringLiteral("文本或文件路径")}, this);
    // The third column holds either the text or the path, and an empty filePath marks a text part.
    // A part with filePath "a.png" gives the row name, 文件, a.png. The kind in column 1 is
    // read-only because request() doesn't read it back.
    for (const auto& part : m_request.parts)
        addRow(
            Grid_ResendParts,
            {part.name, part.filePath.isEmpty() ? QStringLiteral("文本") : QStringLiteral("文件"),
             part.filePath.isEmpty() ? part.text : part.filePath},
            1);
    Text_ResendBody = new QPlainTextEdit(QString::fromUtf8(m_request.raw), this);
    Text_ResendBody->setObjectName(QStringLiteral("Text_ResendBody"));
    Text_ResendBody->setAccessibleName(QStringLiteral("请求体原文"));
    Stack_ResendBody = new QStackedWidget(this);
    Stack_ResendBody->setObjectName(QStringLiteral("Stack_ResendBody"));
    Stack_ResendBody->addWidget(new QLabel(QStringLiteral("（没有请求体）"), this));
    Stack_ResendBody->addWidget(Grid_ResendFields);
    Stack_ResendBody->addWidget(Grid_ResendParts);
    Stack_ResendBody->addWidget(Text_ResendBody);
    using Kind = ResendRequest::BodyKind;
    const Kind kind = m_request.bodyKind;
    // Needs the pages to be in the stack already, since an index without a page is ignored. A form
    // body gives index 1, a multipart body 2, a raw body 3, and any other kind falls to the label
    // at 0.
    Stack_ResendBody->setCurrentIndex(kind == Kind::Form        ? FieldsPage
                                      : kind == Kind::Multipart ? PartsPage
                                      : kind == Kind::Raw       ? RawPage
                                                                : NoBody);
    Check_ResendRaw = new QCheckBox(QStringLiteral("按原文编辑表单"), this);
    Check_ResendRaw->setObjectName(QStringLiteral("Check_ResendRaw"));
    // Only a form has both a field view and a raw view. editRaw relies on this: its way back goes
    // to the fields page without looking at the body kind.
    Check_ResendRaw->setEnabled(kind == Kind::Form);

    auto* hint =
        new QLabel(QStringLiteral("*** 是密钥（令牌、应用密钥、授权码），发送时填入程序现在的值。"
                                  "不改动时按原来的字节重发。"),
                   this);
    hint->setWordWrap(true);
    Check_ResendSecrets = new QCheckBox(QStringLiteral("预览将发出的请求（含密钥）"), this);
    Check_ResendSecrets->setObjectName(QStringLiteral("Check_ResendSecrets"));
    Text_ResendPreview = new QPlainTextEdit(this);
    Text_ResendPreview->setObjectName(QStringLiteral("Text_ResendPreview"));
    Text_ResendPreview->setAccessibleName(QStringLiteral("将发出的请求"));
    Text_ResendPreview->setReadOnly(true);
    Text_ResendPreview->hide();
    auto* buttons = new QDialogButtonBox(this);
    // The role, not the label, ties this button to the box's accepted signal, which closes the
    // dialog with the accepted result.
    Cmd_ResendSend = buttons->addButton(QStringLiteral("发送"), QDialogButtonBox::AcceptRole);
    Cmd_ResendSend->setObjectName(QStringLiteral("Cmd_ResendSend"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("方法"), Combo_ResendMethod);
    form->addRow(QStringLiteral("地址"), Text_ResendUrl);
    auto* headerBar = new QHBoxLayout;
    headerBar->addWidget(new QLabel(QStringLiteral("请求头"), this));
    headerBar->addStretch();
    headerBar->addWidget(Cmd_ResendAddHeader);
    auto* bodyBar = new QHBoxLayout;
    bodyBar->addWidget(new QLabel(QStringLiteral("请求体"), this));
    bodyBar->addStretch();
    bodyBar->addWidget(Check_ResendRaw);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(headerBar);
    layout->addWidget(Grid_ResendHeaders, 2);
    layout->addLayout(bodyBar);
    layout->addWidget(Stack_ResendBody, 3);
    layout->addWidget(hint);
    layout->addWidget(Check_ResendSecrets);
    layout->addWidget(Text_ResendPreview, 2);
    layout->addWidget(buttons);
    resize(720, 560);

    // The new row starts blank and may stay so: request() leaves out headers without a name.
    connect(Cmd_ResendAddHeader, &QPushButton::clicked, this, [this] {
        addRow(Grid_ResendHeaders, {QString(), QString()});
    });
    connect(Check_ResendRaw, &QCheckBox::toggled, this, &ResendDialog::editRaw);
    connect(Check_ResendSecrets, &QCheckBox::toggled, this, &ResendDialog::preview);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ResendDialog::editRaw(bool raw) {
    if (raw) {
        // The fields as they would go, their secrets still as ***.
        const ResendRequest now = request();
        Text_ResendBody->setPlainText(
            QString::fromUtf8(now.wireBody([](const QString&) { return QStringLiteral("***"); })
                                  .pieces.first()
                                  .bytes));
    }
    // Switches the visible editor along with the box. request() looks at the same check state to
    // choose its source, so the page on view and the source of the body stay in step.
    Stack_ResendBody->setCurrentIndex(raw ? RawPage : FieldsPage);
    Grid_ResendFields->setEnabled(!raw);
}

// Builds the text at the moment the box is toggled, from the editor's contents at that time; edits
// made later show after the box is switched off and on again.
void ResendDialog::preview() {
    const bool on = Check_ResendSecrets->isChecked();
    Text_ResendPreview->setVisible(on);
    if (!on) {
        Text_ResendPreview->clear();  // the secrets leave the dialog with the box
        return;
    }
    const ResendRequest now = request();
    // An empty function object would throw when called, so without a source of secrets each one
    // asked for is filled with an empty string.
    const auto secrets = m_secrets ? m_secrets : [](const QString&) { return QString(); };
    QString text = now.method + u' ' + now.wireUrl(secrets) + u'\n';
    for (const auto& [name, value] : now.wireHeaders(secrets))
        text += name + QStringLiteral(": ") + value + u'\n';
    text += u'\n';
    // A file piece is shown as a placeholder with its path, so the preview doesn't read the file
    // or put its bytes into the text box.
    for (const BodyPiece& piece : now.wireBody(secrets).pieces)
        text += piece.isFile() ? QStringLiteral("[文件 %1]").arg(piece.filePath)
                               : QString::fromUtf8(piece.bytes);
    Text_ResendPreview->setPlainText(text);
}

// Starts from the logged request, so whatever the editor has no widget for is carried over
// unchanged. Being const, it can be called repeatedly, and each call reads the widgets afresh.
ResendRequest ResendDialog::request() const {
    ResendRequest q = m_request;
    q.method = Combo_ResendMethod->currentText().trimmed();
    q.url = Text_ResendUrl->text();
    // The headers are rebuilt from the grid instead of being patched, as rows can be added. Names
    // are trimmed and values kept as typed: rows named "A", " " and "B " give two headers, A and
    // B, in grid order.
    q.headers.clear();
    for (int row = 0; row < Grid_ResendHeaders->rowCount(); ++row)
        if (const QString name = cell(Grid_ResendHeaders, row, 0).trimmed(); !name.isEmpty())
            q.headers.append({name, cell(Grid_ResendHeaders, row, 1)});
    using Kind = ResendRequest::BodyKind;
    if (q.bodyKind == Kind::Form && !Check_ResendRaw->isChecked()) {
        // Fields are written back by row number, which holds because the rows were added in the
        // order of the fields. Setting only name and value keeps anything else a field carries,
        // and the double bound guards the index if the two counts differ.
        for (int row = 0; row < Grid_ResendFields->rowCount() && row < q.fields.size(); ++row) {
            q.fields[row].name = cell(Grid_ResendFields, row, 0);
            q.fields[row].value = cell(Grid_ResendFields, row, 1);
        }
    } else if (q.bodyKind == Kind::Form || q.bodyKind == Kind::Raw) {
        // Edited as text, a form body goes as the text says.
        if (q.bodyKind == Kind::Form) {
            // The kind changes in the copy only, so unticking the box makes the next call return a
            // form again.
            q.bodyKind = Kind::Raw;
            q.raw.clear();  // never the logged text: what the box holds goes
        }
        q.raw = Text_ResendBody->toPlainText().toUtf8();
    } else if (q.bodyKind == Kind::Multipart) {
        for (int row = 0; row < Grid_ResendParts->rowCount() && row < q.parts.size(); ++row) {
            q.parts[row].name = cell(Grid_ResendParts, row, 0);
            // The path tested here is still the logged one, as the copy hasn't been updated yet
            // for this row. So the original kind of the part decides whether column 2 is taken as
            // text or as a path.
            if (q.parts[row].filePath.isEmpty())
                q.parts[row].text = cell(Grid_ResendParts, row, 2);
            else
                q.parts[row].filePath = cell(Grid_ResendParts, row, 2);
        }
    }
    return q;
}
