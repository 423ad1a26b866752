/*
 * Sets up the multi-line form of WholeTextBox and offers a factory that places it in a container
 * through Controls.
 */
#include "app/ResultBox.h"

#include "app/Controls.h"

ResultBox::ResultBox(FileChooser& files, MessageSink& messages, QWidget* parent)
    : WholeTextBox(Lines::Many, files, messages, parent) {}

ResultBox* ResultBox::makeDesigned(QWidget* container, const char* name, const TwipsRect& at,
                                   FileChooser& files, MessageSink& messages) {
    auto* box = Controls::makeControl<ResultBox>(container, name, at, files, messages);
    // Both bars are permanent, so the visible text area keeps its size whatever the text's length
    // or width.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}
