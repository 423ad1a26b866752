#include "client/Module_Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QVariant>

// What comes out for each kind of member:
//   string          its text, escapes decoded
//   whole number    plain digits (a leading "-" when negative), exact for any
//                   integer literal, also beyond 64 bits
//   other numbers   the shortest decimal text that reads back as the same double
//                   ("1.5", "1e+20", "1e-07")
//   true / false    "true" / "false"
//   object / array  compact JSON text as Qt writes it (object keys sorted)
//   null / missing  the empty text, as is anything that is not a JSON object

namespace {

// A small reader over a document QJsonDocument has already accepted, used only to
// get back the literal text of a number that Qt could hold as a double only.
class RawMembers {
  public:
    explicit RawMembers(const QByteArray& json) : m_json(json) {}

    // The literal text of the last top-level member called name (as Qt, the last wins).
    QByteArray valueText(const QString& name) {
        QByteArray found;
        skipSpace();
        if (!eat('{')) return {};
        skipSpace();
        if (eat('}')) return {};
        while (m_pos < m_json.size()) {
            skipSpace();
            const QString key = readString();
            skipSpace();
            eat(':');
            skipSpace();
            const qsizetype start = m_pos;
            skipValue();
            if (key == name) found = m_json.mid(start, m_pos - start);
            skipSpace();
            if (!eat(',')) break;
        }
        return found;
    }

  private:
    bool eat(char c) {
        if (m_pos < m_json.size() && m_json.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (m_pos < m_json.size() && QByteArrayView(" \t\r\n").contains(m_json.at(m_pos)))
            ++m_pos;
    }
    QString readString() {
        QString text;
        if (!eat('"')) return text;
        qsizetype runStart = m_pos;
        while (m_pos < m_json.size() && m_json.at(m_pos) != '"') {
            if (m_json.at(m_pos) != '\\') {
                ++m_pos;
                continue;
            }
            text += QString::fromUtf8(m_json.mid(runStart, m_pos - runStart));
            const char escape = m_json.at(m_pos + 1);
            m_pos += 2;
            switch (escape) {
                case 'b':
                    text += u'\b';
                    break;
                case 'f':
                    text += u'\f';
                    break;
                case 'n':
                    text += u'\n';
                    break;
                case 'r':
                    text += u'\r';
                    break;
                case 't':
                    text += u'\t';
                    break;
                case 'u':
                    text += QChar(char16_t(m_json.mid(m_pos, 4).toUShort(nullptr, 16)));
                    m_pos += 4;
                    break;
                default:
                    text += QLatin1Char(escape);
                    break;
            }
            runStart = m_pos;
        }
        text += QString::fromUtf8(m_json.mid(runStart, m_pos - runStart));
        eat('"');
        return text;
    }
    void skipValue() {
        int depth = 0;
        while (m_pos < m_json.size()) {
            const char c = m_json.at(m_pos);
            if (c == '"') {
                readString();
                if (depth == 0) return;
                continue;
            }
            if (depth == 0 && QByteArrayView(",} \t\r\n").contains(c)) return;
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            ++m_pos;
            if (depth == 0 && (c == '}' || c == ']')) return;
        }
    }

    const QByteArray& m_json;
    qsizetype m_pos = 0;
};

bool isIntegerLiteral(const QByteArray& text) {
    const QByteArray digits = text.startsWith('-') ? text.mid(1) : text;
    if (digits.isEmpty()) return false;
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

QString numberText(const QJsonValue& value, const QByteArray& json, const QString& name) {
    // Qt keeps every whole number that fits in 64 bits as an integer, exactly.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return QString::number(value.toInteger());
    const QByteArray literal = RawMembers(json).valueText(name);
    if (isIntegerLiteral(literal)) return QString::fromLatin1(literal);
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QString Module_Json::GetJsonValue(const QString& json, const QString& name) {
    try {
        const QByteArray utf8 = json.toUtf8();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
        const QJsonValue value = doc.object().value(name);
        switch (value.type()) {
            case QJsonValue::String:
                return value.toString();
            case QJsonValue::Double:
                return numberText(value, utf8, name);
            case QJsonValue::Bool:
                return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            case QJsonValue::Array:
                return QString::fromUtf8(
                    QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
            case QJsonValue::Object:
                return QString::fromUtf8(
                    QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
            case QJsonValue::Null:
            case QJsonValue::Undefined:
                break;
        }
    } catch (...) {
    }
    return {};
}
