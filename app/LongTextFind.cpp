/*
 * A small search bar laid over the top right corner of a long-text box, whose child it is. open
 * fills in the field, places the bar and takes the focus; the buttons and the field's keys then
 * lead to step, which has the box search and shows whether anything was found. The bar holds no
 * search position: that is the box's matter.
 */
#include "app/LongTextFind.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include "app/LongTextView.h"

LongTextFind::LongTextFind(LongTextView* box) : QFrame(box), m_box(box) {
    setObjectName(QStringLiteral("find"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("find-text"));
    m_field->setPlaceholderText(QStringLiteral("查找"));
    m_field->setAccessibleName(QStringLiteral("查找"));
    // The filter sees the keys before the field does, so Enter and Escape can be taken here.
    m_field->installEventFilter(this);
    m_outcome = new QLabel(this);
    const auto button = [this, row](const char* name, const QString& caption, bool forward) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        // Clicking a button leaves the focus in the field, so typing and Enter go on working.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, forward] { step(forward); });
        row->addWidget(b);
    };
    row->addWidget(m_field, 1);
    row->addWidget(m_outcome);
    button("find-previous", QStringLiteral("上一个"), false);
    button("find-next", QStringLiteral("下一个"), true);
    // textEdited is not emitted for setText, so open clears the outcome itself.
    connect(m_field, &QLineEdit::textEdited, m_outcome, &QLabel::clear);
    // Hidden explicitly, or the bar would appear together with its box.
    hide();
}

void LongTextFind::place() {
    const QRect area = m_box->viewport()->geometry();
    // Half a single-line box at most, so that the match beside it shows.
    const int width = std::min(area.width() * 3 / 5, 320);
    const int height = std::min(sizeHint().height(), std::max(area.height(), 10));
    // The viewport's geometry is in the box's coordinates, as this child's is. right() is the last
    // column inside: with left 0 and width 400 the bar is 240 wide and starts at 399 + 1 - 240 =
    // 160.
    setGeometry(area.right() + 1 - width, area.top(), width, height);
}

void LongTextFind::open() {
    // A selection of 200 units or more is not copied in; the field keeps its previous text.
    if (m_box->hasSelection() && m_box->selectionEnd() - m_box->selectionStart() < 200)
        m_field->setText(m_box->selectedText());
    m_outcome->clear();
    place();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void LongTextFind::step(bool forward) {
    const bool found = m_box->findNext(m_field->text(), forward);
    // An empty field finds nothing either, but gets no message.
    m_outcome->setText(found || m_field->text().isEmpty() ? QString() : QStringLiteral("找不到"));
}

bool LongTextFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_F3) {
            // Shift reverses the direction, for Enter as for F3.
            step(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            // The hidden field cannot keep the focus, so it goes back to the box.
            m_box->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
