/*
 * Counts and cuts status text in UTF-16 code units.
 */
#include "publish/StatusLength.h"

namespace Publish {

QString charactersLeftCaption(int length) {
    return QStringLiteral("还可以输入") + QString::number(MaxStatusLength - length) +
           QStringLiteral("字");
}

QString limitStatusText(const QString& text) {
    if (text.size() <= MaxStatusLength) return text;
    qsizetype keep = MaxStatusLength;
    // The text is longer than keep here, so at(keep) exists; a pair across the cut leaves 138
    // units.
    if (text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate()) --keep;
    return text.left(keep);
}

}  // namespace Publish
