/*
 * Checks one JSON text from front to back and records what its top level holds. document() walks
 * an outermost object itself so that it can note each member, and leaves any other text to
 * value(), which recurses into nested brackets. The parsing helpers share the cursor i and move it
 * past what they match; a failed value ends the parse without rewinding. Neither the cursor nor
 * the counters are reset, so a Checker serves one document() call.
 */
#pragma once

// A JSON grammar checker (RFC 8259) for the fuzz oracle, written on its own:
// recursive descent over UTF-8 bytes, sharing nothing with the reader it
// checks. It gives the top-level members of an object with their kinds, their
// text as written and how deeply they nest.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>

namespace JsonGrammar {

enum class Kind { String, Number, True, False, Null, Object, Array };

struct Member {
    QString key;
    Kind kind = Kind::Null;
    QByteArray text;  // as written
    int depth = 0;    // brackets nested in it, its own included
};

// When known is false, valid is false too and means undecided, not malformed. After a failure,
// members still holds those completed before it.
struct Document {
    bool known = true;  // false: nested past what this checker follows
    bool valid = false;
    bool object = false;
    QList<Member> members;
    int elements = 0;  // members or elements of the top-level value
};

class Checker {
public:
    // Keeps a reference, so the text must outlive the Checker.
    explicit Checker(const QByteArray& text) : s(text) {}

    Document document() {
        Document doc;
        if (s.startsWith("\xEF\xBB\xBF")) i = 3;  // a reader may ignore one mark
        space();
        if (i < s.size() && s[i] == '{') {
            doc.object = true;
            ++i;
            space();
            if (!take('}')) {
                for (;;) {
                    space();
                    const qsizetype keyAt = i;
                    // A key is required after a comma, so {"a":1,} fails here on the closing
                    // brace.
                    if (!stringLiteral()) return finish(doc, false);
                    Member m;
                    m.key = stringText(s.mid(keyAt, i - keyAt));
                    space();
                    if (!take(':')) return finish(doc, false);
                    space();
                    const qsizetype at = i;
                    int deepest = 0;
                    if (!value(m.kind, 0, deepest)) return finish(doc, false);
                    m.text = s.mid(at, i - at);
                    m.depth = deepest;
                    // Repeated keys stay separate members, in text order.
                    doc.members.append(m);
                    ++doc.elements;
                    space();
                    if (take(',')) continue;
                    if (take('}')) break;
                    return finish(doc, false);
                }
            }
        } else {
            Kind k;
            int deepest = 0;
            if (!value(k, 0, deepest)) return finish(doc, false);
            // value() counts these at level 0: [1,[2,3]] gives 2, a scalar 0.
            doc.elements = m_outerElements;
        }
        space();
        return finish(doc, i == s.size());
    }

    // The text of a string literal, escapes decoded to UTF-16 code units.
    static QString stringText(const QByteArray& literal) {
        QString out;
        QByteArray run;
        const auto flush = [&] {
            // Each run gets a new decoder, which would drop a U+FEFF at the run's start without
            // this flag.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            out += utf8(run);
            run.clear();
        };
        for (qsizetype k = 1; k + 1 < literal.size(); ++k) {
            const char c = literal[k];
            if (c != '\\') {
                run += c;
                continue;
            }
            // Decodes the bytes gathered so far, to keep them ahead of the escape. A backslash
            // byte never occurs inside a multi-byte UTF-8 character, so valid text is not split
            // mid-character.
            flush();
            const char e = literal[++k];
            static const char from[] = "\"\\/bfnrt";
            static const char16_t to[] = u"\"\\/\b\f\n\r\t";
            if (e == 'u') {
                out += QChar(static_cast<char16_t>(literal.mid(k + 1, 4).toUInt(nullptr, 16)));
                // Lands on the last hex digit; the loop's ++k steps past it.
                k += 4;
            } else {
                for (int n = 0; n < 8; ++n)
                    if (from[n] == e) out += QChar(to[n]);
            }
        }
        flush();
        return out;
    }

private:
    static constexpr int kFollowed = 2000;  // deeper than this: unknown

    Document finish(Document& doc, bool valid) {
        doc.valid = valid && !m_tooDeep;
        doc.known = !m_tooDeep;
        return doc;
    }

    bool take(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }

    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }

    static bool isHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool stringLiteral() {
        if (!take('"')) return false;
        while (i < s.size()) {
            // Unsigned, because where char is signed the bytes from 0x80 up would compare below
            // 0x20 and be refused.
            const auto c = static_cast<unsigned char>(s[i++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (i >= s.size()) return false;
                const char e = s[i++];
                if (e == 'u') {
                    if (i + 4 > s.size()) return false;
                    for (int n = 0; n < 4; ++n)
                        if (!isHex(s[i++])) return false;
                } else if (QByteArray("\"\\/bfnrt").indexOf(e) < 0) {
                    return false;
                }
            }
        }
        return false;
    }

    int digitRun() {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
        return n;
    }

    bool numberLiteral() {
        take('-');
        // A leading zero stands alone: in 01 the cursor stops before the 1, which the caller then
        // meets where only a comma, a closing bracket or the end may follow.
        if (i < s.size() && s[i] == '0') {
            ++i;
        } else if (digitRun() == 0) {
            return false;
        }
        if (take('.') && digitRun() == 0) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (digitRun() == 0) return false;
        }
        return true;
    }

    bool word(const char* w, Kind k, Kind& kind) {
        const QByteArray want(w);
        // mid() stops at the end of the text, so a cut-off word compares unequal.
        if (s.mid(i, want.size()) != want) return false;
        i += want.size();
        kind = k;
        return true;
    }

    // level counts the brackets open around this value, leaving out an outermost object walked by
    // document(). deepest keeps the largest level + 1 reached, so [[1],2] gives 2.
    bool value(Kind& kind, int level, int& deepest) {
        if (i >= s.size()) return false;
        const char c = s[i];
        if (c == '"') return kind = Kind::String, stringLiteral();
        if (c == '-' || (c >= '0' && c <= '9')) return kind = Kind::Number, numberLiteral();
        if (c == 't') return word("true", Kind::True, kind);
        if (c == 'f') return word("false", Kind::False, kind);
        if (c == 'n') return word("null", Kind::Null, kind);
        if (c != '[' && c != '{') return false;
        // Bounds the recursion: bracket 2001 in a nest sets m_tooDeep, and the false return
        // unwinds to finish(), which marks the text unknown.
        if (level + 1 > kFollowed) {
            m_tooDeep = true;
            return false;
        }
        deepest = std::max(deepest, level + 1);
        const bool isObject = c == '{';
        kind = isObject ? Kind::Object : Kind::Array;
        ++i;
        space();
        if (take(isObject ? '}' : ']')) return true;
        for (;;) {
            space();
            if (isObject) {
                if (!stringLiteral()) return false;
                space();
                if (!take(':')) return false;
                space();
            }
            Kind inner;
            if (!value(inner, level + 1, deepest)) return false;
            // Values inside nested brackets run at a higher level and are not counted.
            if (level == 0) ++m_outerElements;
            space();
            if (take(',')) continue;
            return take(isObject ? '}' : ']');
        }
    }

    const QByteArray& s;
    qsizetype i = 0;
    bool m_tooDeep = false;
    int m_outerElements = 0;
};

}  // namespace JsonGrammar
