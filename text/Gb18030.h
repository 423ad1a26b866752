#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// GB18030, the narrow text of Simplified-Chinese systems, through glibc iconv.
namespace Gb18030 {

// The text of bytes that are entirely valid GB18030, nothing otherwise.
std::optional<QString> decode(QByteArrayView bytes);

// Length of the character that starts at bytes[at]: 1 below 0x80 (and for the
// bytes 0x80 and 0xFF, which start nothing), 4 when the second byte is a digit
// 0x30-0x39, 2 otherwise; never more than what is left.
qsizetype characterLength(QByteArrayView bytes, qsizetype at);

}  // namespace Gb18030
