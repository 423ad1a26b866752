#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "params/ParamDict.h"
#include "explorer/SubmitKind.h"

namespace TestCall {

// (name, value) of each parameter row, in row order.
using ParameterRows = QList<QPair<QString, QString>>;

// The rows as a dictionary, in row order and unencoded. For PostMultipart a
// row named exactly "pic" (case-sensitive) becomes the field spec
// "pic|unkonw|" + value, a local file the uploader sends as a file part.
// A name that occurs twice throws DuplicateParameterError.
ParamDict buildDictionary(SubmitKind kind, const ParameterRows& rows);

}  // namespace TestCall
