/*
 * Turns parameter rows into a dictionary and, for multipart calls, that dictionary into form
 * parts.
 */
#include "explorer/TestCallDictionary.h"

#include "explorer/DuplicateParameterError.h"

namespace TestCall {

ParamDict buildDictionary(SubmitKind, const ParameterRows& rows) {
    ParamDict dict;
    // A refused add is treated as a repeated name; throwing discards the partly filled dictionary,
    // so callers get every row or none.
    for (const auto& [name, value] : rows)
        if (!dict.add(name, value)) throw DuplicateParameterError(name);
    return dict;
}

FormParts multipartParts(const ParamDict& dict) {
    FormParts parts;
    parts.reserve(dict.count());
    for (qsizetype i = 0; i < dict.count(); ++i) {
        const QString& name = dict.key(i);
        parts.append(name == QLatin1String("pic")
                         ? FormPart::file(name, dict.item(i), QStringLiteral("unkonw"))
                         : FormPart::text(name, dict.item(i)));
    }
    return parts;
}

}  // namespace TestCall
