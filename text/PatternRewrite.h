#pragma once

#include <QString>

namespace Module_func {

// "(.|\n)*?" and "(.|\n)*" spell "any run of characters" in a way that makes
// the JIT keep one stack frame per character (about 32 bytes each, page-faulted
// in on first use). This rewrites them into an equivalent form that needs no
// stack, with the same groups in the same order: the one group still holds the
// last character of the run, or stays unset for an empty run. Occurrences that
// are escaped, quoted (\Q...\E) or inside a character class are left alone.
QString rewriteAnyCharRuns(const QString& pattern);

}  // namespace Module_func
