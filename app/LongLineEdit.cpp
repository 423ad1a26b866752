#include "app/LongLineEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/WholeTextFile.h"

LongLineEdit::LongLineEdit(FileChooser& files, MessageSink& messages, QWidget* parent)
    : LongTextView(Lines::One, parent), m_files(files), m_messages(messages) {}

void LongLineEdit::copyWholeText() { QGuiApplication::clipboard()->setText(text()); }

void LongLineEdit::saveWholeText() { WholeTextFile::save(m_files, m_messages, text()); }

void LongLineEdit::addMenuActions(QMenu* menu) {
    LongTextView::addMenuActions(menu);
    menu->addSeparator();
    WholeTextFile::addActions(
        menu, this, [this] { copyWholeText(); }, [this] { saveWholeText(); });
}
