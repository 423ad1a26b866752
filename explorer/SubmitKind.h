#pragma once

#include <QString>

namespace TestCall {

// How the test call sends a method.
enum class SubmitKind { None, Get, Post, PostMultipart };

// "get", "post" or "postmul" after lower-casing, compared exactly (no
// trimming); anything else, the empty text included, is None: nothing is sent.
SubmitKind submitKindOf(const QString& apiMethod);

}  // namespace TestCall
