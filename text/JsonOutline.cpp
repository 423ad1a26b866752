#include "text/JsonOutline.h"

namespace JsonOutline {

namespace {

constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(QStringView text) : m_text(text) {}

    std::optional<Node> document() {
        Node root;
        if (!value(root, 0)) return std::nullopt;
        skipSpace();
        if (m_at != m_text.size()) return std::nullopt;
        return root;
    }

private:
    void skipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t' ||
                                        m_text[m_at] == u'\n' || m_text[m_at] == u'\r'))
            ++m_at;
    }

    bool string(QString& out) {
        const qsizetype start = m_at;
        if (m_at >= m_text.size() || m_text[m_at] != u'"') return false;
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != u'"') {
            if (m_text[m_at] < u' ') return false;
            // Steps over the escaped character too, so \" does not end the string. A backslash as
            // the last character carries m_at past the size, which the >= test after the loop
            // catches.
            if (m_text[m_at] == u'\\') ++m_at;
            ++m_at;
        }
        if (m_at >= m_text.size()) return false;
        ++m_at;
        out = m_text.mid(start, m_at - start).toString();
        return true;
    }

    bool literal(QString& out) {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && (m_text[m_at].isLetterOrNumber() || m_text[m_at] == u'-' ||
                                        m_text[m_at] == u'+' || m_text[m_at] == u'.'))
            ++m_at;
        out = m_text.mid(start, m_at - start).toString();
        if (out == u"true" || out == u"false" || out == u"null") return true;
        // A number: -?digits[.digits][e[+-]digits]
        bool ok = false;
        out.toDouble(&ok);
        return ok && (out[0].isDigit() || out[0] == u'-');
    }

    bool value(Node& node, int depth) {
        // The root has depth 0, so 257 nested levels pass and one more is refused. This bounds the
        // recursion and with it the use of the stack.
        if (depth > kMaxDepth) return false;
        skipSpace();
        if (m_at >= m_text.size()) return false;
        const QChar c = m_text[m_at];
        if (c == u'{' || c == u'[') {
            const bool object = c == u'{';
            node.type = object ? Node::Type::Object : Node::Type::Array;
            ++m_at;
            skipSpace();
            const QChar close = object ? u'}' : u']';
            // A container may close without a value only here. After a comma the loop demands
            // another one, so [] passes and [1,] fails.
            if (m_at < m_text.size() && m_text[m_at] == close) {
                ++m_at;
                return true;
            }
            while (true) {
                Node child;
                if (object) {
                    skipSpace();
                    if (!string(child.key)) return false;
                    skipSpace();
                    if (m_at >= m_text.size() || m_text[m_at] != u':') return false;
                    ++m_at;
                }
                if (!value(child, depth + 1)) return false;
                node.children.append(std::move(child));
                skipSpace();
                if (m_at >= m_text.size()) return false;
                if (m_text[m_at] == u',') {
                    ++m_at;
                    continue;
                }
                if (m_text[m_at] != close) return false;
                ++m_at;
                return true;
            }
        }
        node.type = Node::Type::Scalar;
        return c == u'"' ? string(node.scalar) : literal(node.scalar);
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// Four hex digits at the position, as one UTF-16 unit.
bool hex4(QStringView text, qsizetype at, char16_t* unit) {
    if (at + 4 > text.size()) return false;
    uint value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0) return false;
        value = value * 16 + uint(digit);
    }
    *unit = char16_t(value);
    return true;
}

QString shown(const QString& written, Escapes escapes) {
    return escapes == Escapes::Decoded ? decodeEscapes(written) : written;
}

void write(const Node& node, int depth, QString& out, Escapes escapes) {
    const QString pad(depth * 2, u' ');
    out += pad;
    if (!node.key.isEmpty()) out += shown(node.key, escapes) + QStringLiteral(": ");
    if (node.type == Node::Type::Scalar) {
        out += shown(node.scalar, escapes);
        return;
    }
    const bool object = node.type == Node::Type::Object;
    if (node.children.isEmpty()) {
        out += object ? QStringLiteral("{}") : QStringLiteral("[]");
        return;
    }
    out += object ? u'{' : u'[';
    out += u'\n';
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        write(node.children[i], depth + 1, out, escapes);
        if (i + 1 < node.children.size()) out += u',';
        out += u'\n';
    }
    out += pad + (object ? u'}' : u']');
}

}  // namespace

std::optional<Node> parse(QStringView text) { return Parser(text).document(); }

QString indented(const Node& root, Escapes escapes) {
    QString out;
    write(root, 0, out, escapes);
    return out;
}

QString decodeEscapes(const QString& written) {
    if (!written.contains(u"\\u")) return written;
    QString out;
    out.reserve(written.size());
    const QStringView text(written);
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] != u'\\' || at + 1 >= text.size()) {
            out += text[at++];
            continue;
        }
        char16_t unit = 0;
        if (text[at + 1] != u'u' || !hex4(text, at + 2, &unit)) {
            out += text.mid(at, 2);  // another escape, "\\" among them: both characters
            at += 2;
            continue;
        }
        char16_t low = 0;
        if (QChar::isHighSurrogate(unit) && at + 12 <= text.size() && text[at + 6] == u'\\' &&
            text[at + 7] == u'u' && hex4(text, at + 8, &low) && QChar::isLowSurrogate(low)) {
            out += QChar(unit);
            out += QChar(low);
            at += 12;
            continue;
        }
        const bool keep = unit < 0x20 || unit == u'"' || unit == u'\\' || QChar::isSurrogate(unit);
        if (keep)
            out += text.mid(at, 6);
        else
            out += QChar(unit);
        at += 6;
    }
    return out;
}

}  // namespace JsonOutline
