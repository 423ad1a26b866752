/*
 * Grows and shrinks a panel of caption and value rows to match a list of parameter names. The
 * first row is the designed pair and serves as the pattern: rebuild deletes the other rows, then
 * clones that pair once per further name and places each clone on a computed grid. rows reads the
 * panel back as caption and text pairs. The caller owns the two lists, which must stay parallel
 * and hold the designed pair before rebuild is called.
 */
#include "app/ParameterPanel.h"

#include <QLabel>
#include <QLineEdit>

#include "app/Controls.h"
#include "explorer/ParameterGrid.h"

namespace ParameterPanel {

namespace {

// What a copy takes over from the designed control besides its place.
void copyCommonSettings(const QWidget* from, QWidget* to) {
    to->setFont(from->font());
    to->setPalette(from->palette());
    to->setAutoFillBackground(from->autoFillBackground());
    to->setStyleSheet(from->styleSheet());
    to->setSizePolicy(from->sizePolicy());
    to->setMinimumSize(from->minimumSize());
    to->setMaximumSize(from->maximumSize());
    to->setEnabled(from->isEnabled());
    to->setFocusPolicy(from->focusPolicy());
    to->setToolTip(from->toolTip());
    to->setLayoutDirection(from->layoutDirection());
}

// Heard as its parameter, not as the frame around it.
void nameForScreenReaders(QLineEdit* box, const QString& parameter) {
    // A row without a caption still gets a spoken name, a general one meaning "parameter value".
    box->setAccessibleName(parameter.isEmpty() ? QStringLiteral("参数值") : parameter);
}

// Gives a copy its family name and index, so index 2 of Text_ParamValue becomes
// "Text_ParamValue_2" with the property "index" set to 2.
template <class W>
void name(W* widget, const char* family, qsizetype index) {
    widget->setObjectName(QString::fromLatin1(family) + QLatin1Char('_') + QString::number(index));
    widget->setProperty("index", static_cast<int>(index));
}

QLabel* copyLabel(const QLabel* design, qsizetype index) {
    // Sharing the pattern's parent puts the copy in the same coordinate system, so grid positions
    // apply to it directly, and lets the frame delete it if no rebuild does.
    auto* label = new QLabel(design->parentWidget());
    label->hide();  // shown once it stands in its place
    name(label, "label_ParamName", index);
    copyCommonSettings(design, label);
    label->setTextFormat(design->textFormat());
    label->setAlignment(design->alignment());
    label->setWordWrap(design->wordWrap());
    label->setMargin(design->margin());
    label->setIndent(design->indent());
    label->setFrameStyle(design->frameStyle());
    label->setLineWidth(design->lineWidth());
    label->setTextInteractionFlags(design->textInteractionFlags());
    return label;
}

QLineEdit* copyBox(const QLineEdit* design, qsizetype index) {
    auto* box = new QLineEdit(design->parentWidget());
    box->hide();
    name(box, "Text_ParamValue", index);
    copyCommonSettings(design, box);
    box->setAlignment(design->alignment());
    box->setMaxLength(design->maxLength());
    box->setEchoMode(design->echoMode());
    box->setFrame(design->hasFrame());
    box->setReadOnly(design->isReadOnly());
    box->setPlaceholderText(design->placeholderText());
    box->setClearButtonEnabled(design->isClearButtonEnabled());
    return box;
}

}  // namespace

void rebuild(QList<QLabel*>& labels, QList<QLineEdit*>& boxes, const QStringList& names) {
    // delete, not deleteLater: the old rows must be gone before the new ones
    // take their names and places.
    for (qsizetype i = 1; i < labels.size(); ++i) {
        // Starts at 1 because element 0 is the pattern for later copies. The size test covers a
        // box list shorter than the label list.
        delete labels.at(i);
        if (i < boxes.size()) delete boxes.at(i);
    }
    // Drops the pointers just deleted, so neither list keeps a dangling entry.
    labels.resize(1);
    boxes.resize(1);

    QLabel* label0 = labels.at(0);
    QLineEdit* box0 = boxes.at(0);
    // value(0) yields an empty string for an empty list, so with no names the designed row stays,
    // with an empty caption and box, and the loop below adds nothing.
    label0->setText(names.value(0));
    box0->clear();
    nameForScreenReaders(box0, names.value(0));

    const QList<ParameterGrid::Row> grid =
        ParameterGrid::layout(ParameterGrid::DesignLabel, ParameterGrid::DesignBox, names.size());
    // Row 0 of the grid goes unused, since the designed pair keeps its place. Three names add rows
    // 1 and 2, and the tab order links box 0 to 1 and 1 to 2; each box is appended before it is
    // linked, so i - 1 is always the row above.
    for (qsizetype i = 1; i < names.size(); ++i) {
        QLabel* label = copyLabel(label0, i);
        QLineEdit* box = copyBox(box0, i);
        labels.append(label);
        boxes.append(box);
        label->setText(names.at(i));
        nameForScreenReaders(box, names.at(i));
        Controls::place(label, grid.at(i).label);
        Controls::place(box, grid.at(i).box);
        // Tab goes from box to box in row order.
        QWidget::setTabOrder(boxes.at(i - 1), box);
        // Qt does not show a child added to a parent that is already visible, so each copy needs
        // its own show, made after it is placed.
        label->show();
        box->show();
    }
}

// Needs at least as many boxes as labels, because the label count drives both lookups.
TestCall::ParameterRows rows(const QList<QLabel*>& labels, const QList<QLineEdit*>& boxes) {
    TestCall::ParameterRows result;
    const qsizetype n = labels.size();  // read once, before the loop
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) result.append({labels.at(i)->text(), boxes.at(i)->text()});
    return result;
}

}  // namespace ParameterPanel
