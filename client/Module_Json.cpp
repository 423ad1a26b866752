#include "client/Module_Json.h"

#include "client/Module_JsonReader.h"

#include <QLocale>

#include <charconv>
#include <cstdint>
#include <system_error>

// What comes out for each kind of member of a valid document:
//   string          its text, escapes decoded
//   whole number    plain digits (a leading "-" when negative), exact for any
//                   integer literal, also beyond 64 bits
//   other numbers   the shortest decimal text that reads back as the same double
//                   ("1.5", "1e+20", "1e-07"); a number beyond the range of a
//                   double (1e400, 1e-400) is its own text
//   true / false    "true" / "false"
//   object / array  the text as written without white space between tokens:
//                   members in their order, numbers and strings exactly as
//                   written (a re-encoding would round integers past 2^53)
//   null / missing  the empty text, as is anything that is not one valid JSON
//                   text with an object at the top, and a member nesting more
//                   than JsonReader::kMaxMemberDepth arrays and objects

namespace {

bool isIntegerLiteral(const QByteArray& literal) {
    return !literal.contains('.') && !literal.contains('e') && !literal.contains('E');
}

QString numberText(QStringView literal) {
    const QByteArray bytes = literal.toLatin1();  // the reader accepted only ASCII here
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (isIntegerLiteral(bytes)) {
        std::int64_t whole = 0;
        const auto [end, error] = std::from_chars(first, last, whole);
        // In 64 bits: canonical digits ("-0" is 0); beyond: the digits as written.
        if (error == std::errc() && end == last) return QString::number(whole);
        return literal.toString();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return literal.toString();
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

namespace {

QString memberText(const JsonReader::Member& member) {
    if (member.tooDeep) return {};
    switch (member.kind) {
        case JsonReader::Kind::String:
            return JsonReader::stringText(member.text);
        case JsonReader::Kind::Number:
            return numberText(member.text);
        case JsonReader::Kind::True:
            return QStringLiteral("true");
        case JsonReader::Kind::False:
            return QStringLiteral("false");
        case JsonReader::Kind::Object:
        case JsonReader::Kind::Array:
            return JsonReader::compact(member.text);
        case JsonReader::Kind::Null:
            break;
    }
    return {};
}

}  // namespace

QString Module_Json::GetJsonValue(const QString& json, const QString& name) {
    return GetJsonValues(json, {name}).front();
}

QStringList Module_Json::GetJsonValues(const QString& json, const QStringList& names) {
    QStringList texts(names.size());
    try {
        const QList<QStringView> views(names.cbegin(), names.cend());
        const JsonReader::Results found = JsonReader::topLevelMembers(json, views);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (found.members[i]) texts[i] = memberText(*found.members[i]);
        }
    } catch (...) {
        texts.fill(QString());
    }
    return texts;
}
