#pragma once

#include <QList>
#include <QString>
#include <optional>

// JSON text as a tree that keeps what a reader of an answer wants to see
// exactly: members in their order and every scalar as written (a 64-bit id
// stays its digits, a string keeps its escapes). For the formatted view of a
// logged answer; the answer itself is never changed.
namespace JsonOutline {

struct Node {
    enum class Type { Object, Array, Scalar };
    Type type = Type::Scalar;
    QString key;     // the member name as written, quotes included; empty in arrays
    QString scalar;  // a scalar's text as written
    QList<Node> children;
};

// nullopt when the text is not one JSON value (or nests deeper than 256).
std::optional<Node> parse(QStringView text);

// How a string's \uXXXX escapes read: as characters (a surrogate pair as one),
// or exactly as the answer wrote them.
enum class Escapes { Decoded, AsWritten };

// Two spaces a level, one member or element a line.
QString indented(const Node& root, Escapes escapes = Escapes::AsWritten);

// A scalar or key with its \uXXXX escapes as characters. Escapes that would
// change how the text reads as JSON stay as written: a quote, a backslash, a
// control character, a lone half of a surrogate pair. Anything else as is.
QString decodeEscapes(const QString& written);

}  // namespace JsonOutline
