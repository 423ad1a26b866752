#include "app/LimitedPlainTextEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

LimitedPlainTextEdit::LimitedPlainTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength) {
    // Connected first, so that every other listener already sees the cut text.
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedPlainTextEdit::enforceLimit);
}

qsizetype LimitedPlainTextEdit::room() const {
    const QTextCursor cursor = textCursor();
    const qsizetype used = toPlainText().size() - (cursor.selectionEnd() - cursor.selectionStart());
    return qMax<qsizetype>(0, m_maxLength - used);
}

QString LimitedPlainTextEdit::fitting(const QString& text) const {
    const qsizetype keep = room();
    if (text.size() <= keep) return text;
    QString cut = text.left(keep);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);  // never half a pair
    return cut;
}

void LimitedPlainTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = newLine ? QStringLiteral("\n") : event->text();
    const bool inserts =
        newLine || (!typed.isEmpty() && typed.front().isPrint()) || event->key() == Qt::Key_Tab;
    if (inserts && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
        typed.size() > room()) {
        event->accept();  // refused, as a full single-line box refuses it
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedPlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = fitting(event->commitString());
    if (commit.size() == event->commitString().size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    // Line breaks count as one character each, as the box stores them.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMimeData fitted;
    fitted.setText(fitting(text));
    QPlainTextEdit::insertFromMimeData(&fitted);
}

void LimitedPlainTextEdit::enforceLimit() {
    // Text set by the program is held to the limit too: the end is cut.
    if (m_enforcing || toPlainText().size() <= m_maxLength) return;
    m_enforcing = true;
    QTextCursor cursor(document());
    cursor.setPosition(m_maxLength);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_enforcing = false;
}
