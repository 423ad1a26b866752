#pragma once

#include <QList>
#include <QStringList>

#include "explorer/TestCallDictionary.h"

class QLabel;
class QLineEdit;

// The parameter panel's two indexed families, element i of each at index i.
// Element 0 of each is the designed control; the others are copies of it made
// for the method selected last.
namespace ParameterPanel {

// Destroys elements 1.. of both families (at once, not later), captions
// element 0 with names[0], then makes one copy of each element 0 per further
// name, placed on the grid converted at the frame's logical DPI. Every box
// ends up empty and every element visible. Element 0 is never moved.
void rebuild(QList<QLabel*>& labels, QList<QLineEdit*>& boxes, const QStringList& names);

// (caption, text) of each row, in row order.
TestCall::ParameterRows rows(const QList<QLabel*>& labels, const QList<QLineEdit*>& boxes);

}  // namespace ParameterPanel
