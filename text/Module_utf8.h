#pragma once

#include <QString>
#include <QtGlobal>

// Percent-encoded UTF-8 as the platform's status texts use it, one UTF-16 code
// unit at a time (no four-byte form), and the small number-text helpers.
namespace Module_utf8 {

// ASCII stays as it is ("%" included); every other code unit becomes two or
// three "%XX" bytes with upper-case hex digits.
QString UTF8Encode(const QString& text);

// Inverse of UTF8Encode. Never fails and never reads past the end: anything it
// does not recognise as a complete sequence is taken literally.
QString UTF8Decode(const QString& text);

// n written in the given base, digits 0-9 then A-Z, no leading zeros.
QString DecToBase(qint32 n, qint16 base);

// Decimal text of a binary text; characters other than "1" count as 0.
QString BinToDec(const QString& bits);

// Upper-case hex, one digit per group of four binary digits from the left.
QString BinToHex(const QString& bits);

}  // namespace Module_utf8
