#pragma once

#include <QString>

namespace Publish {

// The status box holds at most this many UTF-16 code units.
inline constexpr int MaxStatusLength = 139;

// "还可以输入" + (139 − length) + "字"; negative when a longer text got in.
QString charactersLeftCaption(int length);

// The first MaxStatusLength code units of text, one fewer when the cut would
// split a surrogate pair, for a box that has no length limit of its own.
QString limitStatusText(const QString& text);

}  // namespace Publish
