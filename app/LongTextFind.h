#pragma once

#include <QFrame>

class LongTextView;
class QLabel;
class QLineEdit;

// The find row of a long-text box, over its top right corner: Enter finds
// the next match, Shift+Enter the previous one, Escape closes it.
class LongTextFind : public QFrame {
    Q_OBJECT

public:
    explicit LongTextFind(LongTextView* box);

    void open();
    QLineEdit* field() const { return m_field; }
    void step(bool forward);
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LongTextView* m_box;
    QLineEdit* m_field;
    QLabel* m_outcome;
};
