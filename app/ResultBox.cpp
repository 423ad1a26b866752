#include "app/ResultBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/Controls.h"
#include "app/WholeTextFile.h"

ResultBox::ResultBox(FileChooser& files, MessageSink& messages, QWidget* parent)
    : LongTextView(Lines::Many, parent), m_files(files), m_messages(messages) {}

ResultBox* ResultBox::makeDesigned(QWidget* container, const char* name, const TwipsRect& at,
                                   FileChooser& files, MessageSink& messages) {
    auto* box = Controls::makeControl<ResultBox>(container, name, at, files, messages);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

void ResultBox::copyWholeText() { QGuiApplication::clipboard()->setText(toPlainText()); }

void ResultBox::saveWholeText() { WholeTextFile::save(m_files, m_messages, toPlainText()); }

void ResultBox::addMenuActions(QMenu* menu) {
    LongTextView::addMenuActions(menu);
    menu->addSeparator();
    WholeTextFile::addActions(
        menu, this, [this] { copyWholeText(); }, [this] { saveWholeText(); });
}
