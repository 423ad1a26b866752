#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A strict reader of one JSON text (RFC 8259) that finds members of its
// top-level object without building the document. The whole text is checked
// against the grammar, at any depth: one byte of heap per open bracket, no
// recursion. Accepted beside the grammar: one leading U+FEFF.
namespace JsonReader {

// Arrays and objects a member's value may nest (the member's own bracket
// counts); a member nested deeper is given as too deep, its siblings as usual.
constexpr int kMaxMemberDepth = 512;

enum class Kind { String, Number, True, False, Null, Object, Array };

struct Member {
    Kind kind = Kind::Null;
    QStringView text;  // the value as written, a string with its quotes
    bool tooDeep = false;
};

enum class Outcome {
    Invalid,    // not one JSON text
    NotObject,  // valid, but its top level is not an object
    Missing,    // a valid object without any of the members asked for
    Found,      // a valid object with at least one of them
};

struct Results {
    Outcome outcome = Outcome::Invalid;
    // One per name asked for: the last member of that name, as most readers take it.
    QList<std::optional<Member>> members;
};

// The top-level members of these names, in one pass over the text.
Results topLevelMembers(QStringView json, const QList<QStringView>& names);

// The text of a string literal the reader has accepted, escapes decoded.
QString stringText(QStringView literal);

// An accepted value without the white space between its tokens.
QString compact(QStringView value);

}  // namespace JsonReader
