/*
 * Checks how the catalogue's method text selects the kind of request.
 */
#include "explorer/SubmitKind.h"

#include <gtest/gtest.h>

namespace {

using TestCall::SubmitKind;

// Letter case is ignored but the rest must match in full, so " get" with its space and "postmulti"
// give None, as does the unsupported "put".
TEST(SubmitKind, LowerCasedAndExact) {
    const std::pair<QString, SubmitKind> cases[] = {
        {"get", SubmitKind::Get},
        {"GET", SubmitKind::Get},
        {"Get", SubmitKind::Get},
        {"post", SubmitKind::Post},
        {"POST", SubmitKind::Post},
        {"postmul", SubmitKind::PostMultipart},
        {"PostMul", SubmitKind::PostMultipart},
        {"put", SubmitKind::None},
        {"", SubmitKind::None},
        {" get", SubmitKind::None},
        {"post ", SubmitKind::None},
        {"postmulti", SubmitKind::None},
        {"pos", SubmitKind::None},
    };
    for (const auto& [method, kind] : cases) {
        SCOPED_TRACE(method.toStdString());
        EXPECT_EQ(TestCall::submitKindOf(method), kind);
    }
}

}  // namespace
