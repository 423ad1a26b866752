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
// A complete sequence is "%Cx%xx" or "%Dx%xx" (one code unit from the five and
// six payload bits) or "%Ex%xx%xx" (4 + 6 + 6 bits), x being a hex digit of
// either case; the letter right after the first "%" must be upper case. Any
// other "%" (at the end, before another letter or a lower-case c/d/e, or
// starting a sequence that is cut short or lacks a "%" or hex digit) is copied
// as it is and decoding goes on with the next character.
QString UTF8Decode(const QString& text);

// n written in the given base, digits 0-9 then A-Z, no leading zeros.
// A negative n, or a base below 2, gives the decimal text of n.
QString DecToBase(qint32 n, qint16 base);

// Decimal text of a binary text; characters other than "1" count as 0.
QString BinToDec(const QString& bits);

// Upper-case hex, one digit per group of four binary digits from the left.
QString BinToHex(const QString& bits);

}  // namespace Module_utf8
