/*
 * Walks a JSON text with one cursor, checking the grammar as it goes, and hands back views of the
 * top-level values asked for. Parsing methods start at m_pos and move it past what they accept; on
 * false they leave it where the text broke, so a failure ends the whole read instead of trying
 * another way. Keys and values are cut out as the stretch between two cursor positions. The
 * results therefore point into the caller's text, which must outlive them. stringText and compact
 * work later on such pieces and check nothing again.
 */
#include "client/Module_JsonReader.h"

#include <string>

namespace {

using JsonReader::Kind;

// Only these four characters are white space in JSON; QChar::isSpace would let through others,
// such as a no-break space.
bool isJsonSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Good for one read: m_pos starts at 0 and is not set back.
class Reader {
public:
    explicit Reader(QStringView json) : m_json(json) {}

    JsonReader::Results topLevelMembers(const QList<QStringView>& names) {
        JsonReader::Results result;
        result.members.resize(names.size());
        // On an empty text peek() gives U+0000, so this and the next test are harmless and value()
        // then fails, leaving the default outcome Invalid.
        if (peek() == u'\uFEFF') ++m_pos;
        skipSpace();
        if (peek() != u'{') {
            // Still a valid text, or not: either way no member to give.
            Kind kind;
            int depth = 0;
            // The comma operator skips trailing space before the end is tested: "[1] " is
            // NotObject, "[1] x" stays Invalid.
            if (value(kind, depth) && (skipSpace(), atEnd()))
                result.outcome = JsonReader::Outcome::NotObject;
            return result;
        }
        ++m_pos;
        skipSpace();
        // The empty object is settled before the loop, so inside it a comma must be followed by a
        // key and {"a":1,} fails in string().
        if (peek() == u'}') {
            ++m_pos;
        } else {
            for (;;) {
                skipSpace();
                const qsizetype keyBegin = m_pos;
                if (!string()) return invalid(result);
                const QStringView key = m_json.sliced(keyBegin, m_pos - keyBegin);
                skipSpace();
                if (!eat(u':')) return invalid(result);
                skipSpace();
                // Taken after the white space, and value() stops right behind the last token, so
                // the slice has no space around it.
                const qsizetype valueBegin = m_pos;
                Kind kind;
                // Starts afresh for each member because value() only ever raises it. A scalar
                // leaves 0; 512 nested brackets still pass, 513 set tooDeep.
                int depth = 0;
                if (!value(kind, depth)) return invalid(result);
                // Keys are compared cheaply as written first; escapes only when present.
                for (qsizetype i = 0; i < names.size(); ++i) {
                    // No break after a match, so a name asked for twice fills both entries. A
                    // repeated key overwrites the earlier one: {"a":1,"a":2} gives 2.
                    if (keyMatches(key, names[i]))
                        result.members[i] =
                            JsonReader::Member{kind, m_json.sliced(valueBegin, m_pos - valueBegin),
                                               depth > JsonReader::kMaxMemberDepth};
                }
                skipSpace();
                if (eat(u',')) continue;
                if (eat(u'}')) break;
                return invalid(result);
            }
        }
        skipSpace();
        // Anything behind the closing brace discards even the members already found.
        if (!atEnd()) return invalid(result);
        bool found = false;
        for (const std::optional<JsonReader::Member>& member : result.members)
            found = found || member.has_value();
        result.outcome = found ? JsonReader::Outcome::Found : JsonReader::Outcome::Missing;
        return result;
    }

private:
    // What was found before the text broke counts for nothing.
    static JsonReader::Results invalid(JsonReader::Results& result) {
        // fill keeps the list's size, so there is still one entry per name to index.
        result.members.fill(std::nullopt);
        result.outcome = JsonReader::Outcome::Invalid;
        return result;
    }

    // U+0000 stands for the end. No grammar rule accepts that character, so callers can compare
    // the result without a bounds test of their own.
    char16_t peek() const { return m_pos < m_json.size() ? m_json[m_pos].unicode() : u'\0'; }
    bool atEnd() const { return m_pos >= m_json.size(); }
    bool eat(char16_t c) {
        if (atEnd() || m_json[m_pos] != c) return false;
        ++m_pos;
        return true;
    }
    void skipSpace() {
        while (!atEnd() && isJsonSpace(m_json[m_pos].unicode())) ++m_pos;
    }

    static bool keyMatches(QStringView literal, QStringView name) {
        // The literal comes from string(), so it has both quotes and at least two characters.
        const QStringView inner = literal.sliced(1, literal.size() - 2);
        if (!inner.contains(u'\\')) return inner == name;
        return JsonReader::stringText(literal) == name;
    }

    bool string() {
        if (!eat(u'"')) return false;
        while (!atEnd()) {
            const char16_t c = m_json[m_pos++].unicode();
            if (c == u'"') return true;
            if (c < 0x20) return false;  // control characters must be escaped
            if (c != u'\\') continue;
            if (atEnd()) return false;
            // The character behind a backslash is consumed here, so an escaped quote is not taken
            // for the end of the string.
            const char16_t e = m_json[m_pos++].unicode();
            if (e == u'u') {
                for (int i = 0; i < 4; ++i) {
                    if (atEnd() || hexValue(m_json[m_pos++].unicode()) < 0) return false;
                }
            } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' &&
                       e != u'n' && e != u'r' && e != u't') {
                return false;
            }
        }
        return false;
    }

    bool digits() {
        if (!isDigit(peek())) return false;
        while (isDigit(peek())) ++m_pos;
        return true;
    }

    // Stops at the first character that cannot continue the number: "12x" returns true and leaves
    // the x for the caller to refuse.
    bool number() {
        // The result is ignored because the sign is optional; a lone "-" fails in digits().
        eat(u'-');
        if (eat(u'0')) {
            if (isDigit(peek())) return false;  // no leading zeros
        } else if (!digits()) {
            return false;
        }
        if (eat(u'.') && !digits()) return false;
        if (peek() == u'e' || peek() == u'E') {
            ++m_pos;
            // At most one sign is taken, so "1e+-5" fails in digits().
            if (!eat(u'+')) eat(u'-');
            if (!digits()) return false;
        }
        return true;
    }

    bool word(QStringView w) {
        if (!m_json.sliced(m_pos).startsWith(w)) return false;
        m_pos += w.size();
        return true;
    }

    bool scalar(Kind& kind) {
        const char16_t c = peek();
        // The comma operator sets kind first and returns what the check says, so kind means
        // something only when the result is true.
        if (c == u'"') return kind = Kind::String, string();
        if (c == u'-' || isDigit(c)) return kind = Kind::Number, number();
        if (c == u't') return kind = Kind::True, word(u"true");
        if (c == u'f') return kind = Kind::False, word(u"false");
        if (c == u'n') return kind = Kind::Null, word(u"null");
        return false;
    }

    // One value; depth is the deepest nesting of brackets inside it.
    bool value(Kind& kind, int& depth) {
        const char16_t first = peek();
        if (first != u'{' && first != u'[') return scalar(kind);
        kind = first == u'{' ? Kind::Object : Kind::Array;
        std::string open;  // the brackets still open, innermost last
        // Open takes a bracket, Element reads up to a value, After expects a comma or the closing
        // bracket. For [1,{}] the steps are Open, Element (1), After (comma), Element (sees the
        // brace), Open (closed at once), After (closing bracket), with depth 2.
        enum class Step { Open, Element, After } step = Step::Open;
        for (;;) {
            switch (step) {
                case Step::Open: {
                    // This step is entered only with the cursor on a bracket already seen, so the
                    // read needs no end test.
                    open.push_back(static_cast<char>(m_json[m_pos++].unicode()));
                    if (static_cast<qsizetype>(open.size()) > depth) depth = int(open.size());
                    skipSpace();
                    // Only here may a bracket close without an element before it; after a comma
                    // Element demands one, so [1,] fails.
                    if (eat(open.back() == '{' ? u'}' : u']')) {
                        open.pop_back();
                        if (open.empty()) return true;
                        step = Step::After;
                    } else {
                        step = Step::Element;
                    }
                    break;
                }
                case Step::Element: {
                    if (open.back() == '{') {
                        if (!string()) return false;
                        skipSpace();
                        if (!eat(u':')) return false;
                        skipSpace();
                    }
                    if (peek() == u'{' || peek() == u'[') {
                        step = Step::Open;
                        break;
                    }
                    // Thrown away: kind must go on describing the outermost value.
                    Kind inner;
                    if (!scalar(inner)) return false;
                    step = Step::After;
                    break;
                }
                case Step::After: {
                    skipSpace();
                    if (eat(u',')) {
                        skipSpace();
                        step = Step::Element;
                    } else if (eat(open.back() == '{' ? u'}' : u']')) {
                        open.pop_back();
                        // With brackets still open the step stays After, since the closed value
                        // was itself an element of the enclosing one.
                        if (open.empty()) return true;
                    } else {
                        return false;
                    }
                    break;
                }
            }
        }
    }

    QStringView m_json;
    qsizetype m_pos = 0;
};

}  // namespace

namespace JsonReader {

Results topLevelMembers(QStringView json, const QList<QStringView>& names) {
    return Reader(json).topLevelMembers(names);
}

QString stringText(QStringView literal) {
    const QStringView inner = literal.sliced(1, literal.size() - 2);
    QString text;
    // Decoding never lengthens the text, so this room is enough.
    text.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != u'\\') {
            text += c;
            continue;
        }
        // Stepping on without a bounds test relies on string() having refused a literal cut off
        // inside an escape.
        const char16_t e = inner[++i].unicode();
        switch (e) {
            case u'b':
                text += u'\b';
                break;
            case u'f':
                text += u'\f';
                break;
            case u'n':
                text += u'\n';
                break;
            case u'r':
                text += u'\r';
                break;
            case u't':
                text += u'\t';
                break;
            case u'u': {
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k)
                    unit = char16_t(unit * 16 + hexValue(inner[++i].unicode()));
                // Each escape gives one UTF-16 unit (0041 adds up as 0, 0, 4, 65), so a surrogate
                // pair written as two escapes joins up in the QString by itself.
                text += QChar(unit);
                break;
            }
            default:
                text += QChar(e);
                break;  // " \ /
        }
    }
    return text;
}

QString compact(QStringView value) {
    QString out;
    out.reserve(value.size());
    bool inString = false;
    // White space is dropped only outside strings: {"a b" : 1} becomes {"a b":1}.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (inString) {
            out += c;
            if (c == u'\\') {
                // Copied together with its backslash, so an escaped quote does not end the string.
                out += value[++i];
            } else if (c == u'"') {
                inString = false;
            }
        } else if (!isJsonSpace(c.unicode())) {
            out += c;
            inString = c == u'"';
        }
    }
    return out;
}

}  // namespace JsonReader
