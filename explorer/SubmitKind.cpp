/*
 * Maps a method word to its SubmitKind; lower-casing first lets "GET" or "PostMul" match the
 * lower-case literals.
 */
#include "explorer/SubmitKind.h"

namespace TestCall {

SubmitKind submitKindOf(const QString& apiMethod) {
    const QString m = apiMethod.toLower();
    if (m == QLatin1String("get")) return SubmitKind::Get;
    if (m == QLatin1String("post")) return SubmitKind::Post;
    if (m == QLatin1String("postmul")) return SubmitKind::PostMultipart;
    return SubmitKind::None;
}

}  // namespace TestCall
