#include "client/Module_Json.h"

#include "client/ClientLogging.h"
#include "client/Module_JsonReader.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

// What comes out for each kind of member of a valid document:
//   string          its text, escapes decoded
//   integer literal plain digits (a leading "-" when negative), exact for any
//                   integer literal, also beyond 64 bits
//   other whole     plain digits too (1e15, 1.5e3, 2.0), worked out from the
//   numbers         literal, for any number within a double's range
//   other numbers   the shortest decimal text that reads back as the same double
//                   ("1.5", "1e-07"); a number beyond the range of a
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

// A number literal whose value is a whole number (1e15, 1.5e3, 2.0) as plain
// digits, worked out from the literal's own digits, so nothing is rounded.
// nullopt for a fraction, and for an exponent that does not fit an int64.
std::optional<QString> wholeDigits(const QByteArray& literal) {
    const qsizetype e = std::max(literal.indexOf('e'), literal.indexOf('E'));
    const QByteArray mantissa = e < 0 ? literal : literal.left(e);
    std::int64_t exponent = 0;
    if (e >= 0) {
        QByteArray written = literal.mid(e + 1);
        if (written.startsWith('+')) written.remove(0, 1);
        const auto [end, error] =
            std::from_chars(written.constData(), written.constEnd(), exponent);
        if (error != std::errc() || end != written.constEnd()) return std::nullopt;
    }
    const bool negative = mantissa.startsWith('-');
    const qsizetype start = negative ? 1 : 0;
    const qsizetype point = mantissa.indexOf('.');
    const QByteArray whole = mantissa.mid(start, point < 0 ? -1 : point - start);
    const QByteArray fraction = point < 0 ? QByteArray() : mantissa.mid(point + 1);
    QByteArray digits = whole + fraction;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0') ++first;
    if (first == digits.size()) return QStringLiteral("0");  // -0.0e5 is zero too
    digits.remove(0, first);
    // The value is digits times 10 to the power shift.
    std::int64_t shift = exponent - fraction.size();
    while (shift < 0 && digits.endsWith('0')) {
        digits.chop(1);
        ++shift;
    }
    if (shift < 0) return std::nullopt;
    digits.append(QByteArray(static_cast<qsizetype>(shift), '0'));
    if (negative) digits.prepend('-');
    return QString::fromLatin1(digits);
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
    // Within a double's range a whole number has at most 309 digits.
    if (const std::optional<QString> digits = wholeDigits(bytes)) return *digits;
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
    } catch (const std::exception& error) {
        // An answer that cannot be read has no members: callers get empty texts.
        qCWarning(lcClient) << "reading the answer's members failed:" << error.what();
        texts.fill(QString());
    } catch (...) {
        qCWarning(lcClient) << "reading the answer's members failed";
        texts.fill(QString());
    }
    return texts;
}
