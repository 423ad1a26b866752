#pragma once

class QWidget;

// Where the focus goes when the keyboard user is sent to a part of the window:
// back to the control that had it there last, else the part's first control
// that Tab would visit, else the part itself.
namespace FocusTarget {
QWidget* of(QWidget* part);
}
