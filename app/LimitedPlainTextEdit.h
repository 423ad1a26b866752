#pragma once

#include <QPlainTextEdit>

// A multi-line text box with a maximum length in UTF-16 code units, as a
// single-line box has: typing past it is refused, and a paste, drop or input
// method commit keeps only the part of its text that fits.
class LimitedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    LimitedPlainTextEdit(int maxLength, QWidget* parent);
    int maxLength() const { return m_maxLength; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that can still be inserted in place of the selection.
    qsizetype room() const;
    QString fitting(const QString& text) const;
    void enforceLimit();

    int m_maxLength;
    bool m_enforcing = false;
};
