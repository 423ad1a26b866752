#pragma once

#include <QByteArray>
#include <QString>

namespace Module_Byte {

// The text in the program's narrow encoding (UTF-8).
QByteArray StrToBytes(const QString& text);

// The text in the named character set without a byte-order mark; one 0x00
// byte for the empty text. "UTF-8" and "UNICODE" (UTF-16LE), any letter case.
QByteArray TextToBytes(const QString& text, const QString& charset);

}  // namespace Module_Byte
