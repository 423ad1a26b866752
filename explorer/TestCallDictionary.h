#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "explorer/SubmitKind.h"
#include "params/ParamDict.h"
#include "upload/FormPart.h"

namespace TestCall {

// (name, value) of each parameter row, in row order.
using ParameterRows = QList<QPair<QString, QString>>;

// The rows as a dictionary, in row order, names and values exactly as typed,
// alike for every submit kind (a multipart call then makes its parts with
// multipartParts). A name that occurs twice throws DuplicateParameterError.
ParamDict buildDictionary(SubmitKind kind, const ParameterRows& rows);

// The parts of a multipart call, in dictionary order: the entry named exactly
// "pic" (case-sensitive) is the local file it names, subtype "unkonw"; every
// other value goes out whole as a text part, whatever it holds.
FormParts multipartParts(const ParamDict& dict);

}  // namespace TestCall
