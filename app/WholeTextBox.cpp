/*
 * Adds copying and saving to the long-text view, both working on wholeText() and not on the part
 * displayed.
 */
#include "app/WholeTextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/WholeTextFile.h"

WholeTextBox::WholeTextBox(Lines lines, FileChooser& files, MessageSink& messages, QWidget* parent)
    : LongTextView(lines, parent), m_files(files), m_messages(messages) {}

void WholeTextBox::copyWholeText() { QGuiApplication::clipboard()->setText(wholeText()); }

void WholeTextBox::saveWholeText() { WholeTextFile::save(m_files, m_messages, wholeText()); }

void WholeTextBox::addMenuActions(QMenu* menu) {
    // The base class's actions go in first, so the separator and the two whole-text actions end up
    // below them.
    LongTextView::addMenuActions(menu);
    menu->addSeparator();
    WholeTextFile::addActions(
        menu, this, [this] { copyWholeText(); }, [this] { saveWholeText(); });
}
