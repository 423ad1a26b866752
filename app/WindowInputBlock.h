#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's input (mouse, keys, wheel, touch, shortcuts,
// drops) no longer reaches the window, except the dialog standing over it.
// This is what a modal dialog does, minus dropping the window's close
// request: closing the window stays possible.
class WindowInputBlock : public QObject {
public:
    WindowInputBlock(QWidget* window, QWidget* dialog);
    ~WindowInputBlock() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inBlockedWindow(QObject* receiver) const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_dialog;
};
