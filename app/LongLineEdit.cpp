/*
 * Sets up a one-line WholeTextBox, passing on the file chooser and message sink.
 */
#include "app/LongLineEdit.h"

LongLineEdit::LongLineEdit(FileChooser& files, MessageSink& messages, QWidget* parent)
    : WholeTextBox(Lines::One, files, messages, parent) {}
