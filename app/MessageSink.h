#pragma once

#include <QString>

class QWidget;

// Where every handler sends its message boxes. The window installs one that
// shows a modal box; tests install a recorder, so that none waits on a click.
class MessageSink {
public:
    enum class Icon { None, Information, Warning };

    virtual ~MessageSink() = default;
    virtual void show(const QString& text, Icon icon = Icon::None) = 0;
};

// A modal box with the program's title as caption, the text, the icon and one
// OK button, wide enough for the title bar to show the whole title.
class MessageBoxSink : public MessageSink {
public:
    MessageBoxSink(QWidget* parent, const QString& title);
    void show(const QString& text, Icon icon = Icon::None) override;

private:
    QWidget* m_parent;
    QString m_title;
};

// Passes messages on until the window has closed; then drops them, so that a
// request ending after the close (it was cancelled) opens no box nobody asked for.
class WhileOpenMessages : public MessageSink {
public:
    explicit WhileOpenMessages(MessageSink& inner) : m_inner(inner) {}
    void show(const QString& text, Icon icon = Icon::None) override {
        if (!m_closed) m_inner.show(text, icon);
    }
    void windowClosed() { m_closed = true; }

private:
    MessageSink& m_inner;
    bool m_closed = false;
};
