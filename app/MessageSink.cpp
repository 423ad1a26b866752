#include "app/MessageSink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Room a title bar takes besides the title: the window's icon and its
// buttons at either end (window managers' usual themes).
constexpr int kTitleBarExtra = 160;

// A short text makes a narrow box, and the window manager then cuts the
// title. QMessageBox ignores a minimum width, but not a spacer in its grid.
void widenForTitle(QMessageBox& box, const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);  // title bars mostly use a bold face
    const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtra;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

MessageBoxSink::MessageBoxSink(QWidget* parent, const QString& title)
    : m_parent(parent), m_title(title) {}

void MessageBoxSink::show(const QString& text, Icon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == Icon::Information) boxIcon = QMessageBox::Information;
    if (icon == Icon::Warning) boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, m_title, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);  // texts may carry platform answers: never markup
    widenForTitle(box, m_title);
    box.exec();
}
