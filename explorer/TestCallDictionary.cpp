/*
 * Copies the rows into a ParamDict one at a time; the first name that add() refuses ends the build
 * with an exception, so no partial dictionary is returned.
 */
#include "explorer/TestCallDictionary.h"

#include "explorer/DuplicateParameterError.h"

namespace TestCall {

ParamDict buildDictionary(SubmitKind kind, const ParameterRows& rows) {
    ParamDict dict;
    for (const auto& [name, value] : rows) {
        const bool pictureField = kind == SubmitKind::PostMultipart && name == QLatin1String("pic");
        if (!dict.add(name, pictureField ? QStringLiteral("pic|unkonw|") + value : value))
            throw DuplicateParameterError(name);
    }
    return dict;
}

}  // namespace TestCall
