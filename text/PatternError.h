#pragma once

#include "text/UserError.h"

namespace Module_func {

// The engine could not give an answer: bad pattern, an index that names no
// group, a flag list that runs out, or a match limit hit. Never "no match".
class PatternError : public UserError {
public:
    explicit PatternError(const QString& message)
        : UserError(message, QStringLiteral("无法完成文本匹配")) {}
};

}  // namespace Module_func
