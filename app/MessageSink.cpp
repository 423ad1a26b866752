#include "app/MessageSink.h"

#include <QMessageBox>

MessageBoxSink::MessageBoxSink(QWidget* parent, const QString& title)
    : m_parent(parent), m_title(title) {}

void MessageBoxSink::show(const QString& text, Icon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == Icon::Information) boxIcon = QMessageBox::Information;
    if (icon == Icon::Warning) boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, m_title, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);  // texts may carry platform answers: never markup
    box.exec();
}
