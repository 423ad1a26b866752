#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A form body or query text as it is read on the wire: every "%XX" with two
// hex digits (either case) becomes its byte; anything else, a lone "%"
// included, stays as it is. With plusIsSpace a "+" becomes a space (HTML
// forms); without it "+" stays literal, as the platform's own client sends it.
QByteArray PercentDecodedBytes(QByteArrayView raw, bool plusIsSpace);
