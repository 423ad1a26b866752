/*
 * Compares two logged exchanges field by field and prints the result as text. For the request
 * line, headers, body and answer, compare() turns each record into a list of Entry values and
 * hands both lists to pairUp(), which matches them by name and appends Field results. Values
 * marked secret take part in the comparison, but pairUp() clears them before they reach a Field.
 * text() then works on the Field list alone.
 */
#include "http/ExchangeDiff.h"

#include <QHash>

#include "http/ResponseText.h"
#include "http/SecretMask.h"
#include "text/JsonOutline.h"
#include "text/SecretNames.h"

namespace ExchangeDiff {

namespace {

// One named value of one side. secret means that only the outcome of comparing it may be shown.
struct Entry {
    QString name;
    QString value;
    bool secret = false;
};
using Entries = QList<Entry>;

// Names made unique by occurrence ("Accept", "Accept #2"), so repeats pair in order.
Entries numbered(Entries entries, Qt::CaseSensitivity cs) {
    QHash<QString, int> seen;
    for (Entry& e : entries) {
        // The count follows the same case rule as the matching: with headers, "Accept" and
        // "accept" become "Accept" and "accept #2".
        const int n = ++seen[cs == Qt::CaseInsensitive ? e.name.toLower() : e.name];
        if (n > 1) e.name += QStringLiteral(" #%1").arg(n);
    }
    return entries;
}

// Results keep the left side's order, then come the right side's leftovers in theirs: a, b against
// b, c gives a only left, b paired, c only right.
void pairUp(QList<Field>& out, const QString& section, const Entries& leftIn,
            const Entries& rightIn, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    const Entries left = numbered(leftIn, cs);
    const Entries right = numbered(rightIn, cs);
    // Marks right entries already taken, so that none is paired twice and the last loop finds
    // those left over.
    QList<bool> used(right.size(), false);
    const auto find = [&](const QString& name) -> qsizetype {
        for (qsizetype j = 0; j < right.size(); ++j)
            if (!used[j] && right[j].name.compare(name, cs) == 0) return j;
        return -1;
    };
    for (const Entry& l : left) {
        // Starts as present on the left only; a match below overwrites the outcome.
        Field f{section, l.name, Field::Outcome::OnlyLeft, l.secret, l.value, {}};
        if (const qsizetype j = find(l.name); j >= 0) {
            used[j] = true;
            // One side marking the value secret is enough to hide both.
            f.secret = l.secret || right[j].secret;
            f.outcome = l.value == right[j].value ? Field::Outcome::Same : Field::Outcome::Differs;
            f.right = right[j].value;
        }
        // Must come after the outcome is set, since that needs the real values.
        if (f.secret) f.left = f.right = QString();
        out.append(f);
    }
    for (qsizetype j = 0; j < right.size(); ++j) {
        if (used[j]) continue;
        const Entry& r = right[j];
        out.append({section,
                    r.name,
                    Field::Outcome::OnlyRight,
                    r.secret,
                    {},
                    r.secret ? QString() : r.value});
    }
}

// The secret-bearing values stay in Entry::value for the comparison only;
// pairUp() empties them before anything is shown.
Entries requestLine(const ExchangeRecord& r) {
    const qsizetype q = r.url.indexOf(u'?');
    const qsizetype hash = r.url.indexOf(u'#');
    const qsizetype end = q >= 0 ? q : hash;
    Entries e{{QStringLiteral("方法"), r.method},
              {QStringLiteral("地址"), end < 0 ? r.url : r.url.left(end)}};
    if (q < 0) return e;
    QString query = r.url.mid(q + 1);
    query.truncate(query.indexOf(u'#') < 0 ? query.size() : query.indexOf(u'#'));
    for (const QString& pair : query.split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = eq < 0 ? pair : pair.left(eq);
        // The "?" marks the entry as a query field for the reader; the secret lookup uses the bare
        // name.
        e.append({QStringLiteral("?") + name, eq < 0 ? QString() : pair.mid(eq + 1),
                  SecretNames::contains(name)});
    }
    return e;
}

bool isSecretHeader(const QString& name) {
    return name.compare(u"Authorization", Qt::CaseInsensitive) == 0 ||
           name.compare(u"Proxy-Authorization", Qt::CaseInsensitive) == 0 ||
           name.compare(u"Cookie", Qt::CaseInsensitive) == 0;
}

// The head as it went out (the last hop), or only the headers the program
// or the command set (wire: false, when a row beside it was never sent).
Entries headers(const ExchangeRecord& r, bool wire) {
    QList<QPair<QString, QString>> pairs;
    if (wire) {
        // last() needs a non-empty list. compare() sets wire only when both records have request
        // heads.
        const QList<QByteArray>& head = r.requestHeads.last();
        for (qsizetype i = 1; i < head.size(); ++i) {
            const qsizetype colon = head[i].indexOf(':');
            if (colon <= 0) continue;
            pairs.append({QString::fromUtf8(head[i].left(colon)).trimmed(),
                          QString::fromUtf8(head[i].mid(colon + 1)).trimmed()});
        }
    } else {
        pairs = r.requestHeaders;
    }
    Entries e;
    for (const auto& [name, value] : pairs) {
        const bool secret = isSecretHeader(name);
        // An address in a value (a Referer after the login) is shown masked.
        e.append({name, secret ? value : SecretMask::url(value), secret});
        // A mask that changed the value means it held a secret. The raw value goes back in,
        // flagged, so pairUp() compares the real values and shows neither.
        if (!secret && e.last().value != value) e.last() = {name, value, true};
    }
    return e;
}

QByteArray memoryBody(const ExchangeRecord& r) {
    QByteArray out;
    for (const LoggedPiece& p : r.body)
        if (!p.isFile()) out += p.bytes.head;
    return out;
}

bool isForm(const ExchangeRecord& r) {
    // A prefix test, so that a charset after the type still counts as a form.
    return r.requestContentType.startsWith(u"application/x-www-form-urlencoded",
                                           Qt::CaseInsensitive);
}

// Form fields as they went on the wire, split as the platform splits them.
Entries formFields(const QByteArray& body) {
    Entries e;
    if (body.isEmpty()) return e;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // A piece without "=" belongs to the value before it: "a=1&2&b=3" gives a as "1&2" and b
        // as "3". Only the first piece can become a name with an empty value.
        if (eq < 0 && !e.isEmpty()) {
            e.last().value += u'&' + QString::fromUtf8(pair);
            continue;
        }
        const QString name = QString::fromUtf8(eq < 0 ? pair : pair.left(eq));
        e.append({name, eq < 0 ? QString() : QString::fromUtf8(pair.mid(eq + 1)),
                  SecretNames::contains(name)});
    }
    return e;
}

Entries parts(const ExchangeRecord& r) {
    Entries e;
    for (const LoggedPart& p : r.parts) {
        // A file part is compared by a description: name, type, size and its first 16 bytes in
        // hex. "Same" therefore means that these agree, not that all the bytes were compared.
        if (p.hasFileName || !p.sourceFile.isEmpty()) {
            e.append({p.name,
                      QStringLiteral("文件 \"%1\" %2 %3 字节 开头 %4")
                          .arg(p.fileName, p.contentType)
                          .arg(p.size)
                          .arg(QString::fromLatin1(p.start.left(16).toHex(' ').toUpper())),
                      false});
        } else {
            e.append({p.name, p.text, SecretNames::contains(p.name)});
        }
    }
    return e;
}

// Takes the most detailed view the record allows: multipart parts, then form fields, which need a
// complete body held in memory, and otherwise a single entry with the size.
Entries body(const ExchangeRecord& r) {
    if (r.body.isEmpty()) return {};
    if (r.multipart) return parts(r);
    bool files = false;
    for (const LoggedPiece& p : r.body) files |= p.isFile();
    if (isForm(r) && !files && r.bodyComplete()) return formFields(memoryBody(r));
    QString value = QStringLiteral("%1 字节").arg(r.bodySize);
    // The content is added only if it is complete and no piece is a file; otherwise the size
    // stands alone.
    if (r.bodyComplete() && !files)
        value += QStringLiteral("：") + QString::fromUtf8(SecretMask::formBody(memoryBody(r)));
    return {{QStringLiteral("字节"), value, false}};
}

QString unquoted(const QString& key) {
    // Strips the quotes around a key but leaves escapes inside it as they are.
    return key.size() >= 2 && key.startsWith(u'"') ? key.mid(1, key.size() - 2) : key;
}

// Writes the tree as paths, each container before its members and with its count:
// {"a":{"b":[1,2]}} gives a = {1}, a.b = [2], a.b[0] = 1, a.b[1] = 2. The counts make an added or
// missing member show on the container too.
void flatten(const JsonOutline::Node& node, const QString& path, Entries& out) {
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const JsonOutline::Node& child = node.children[i];
        const QString name = unquoted(child.key);
        const QString here = node.type == JsonOutline::Node::Type::Array
                                 ? QStringLiteral("%1[%2]").arg(path).arg(i)
                                 : (path.isEmpty() ? name : path + u'.' + name);
        if (child.type == JsonOutline::Node::Type::Scalar) {
            // Only strings are hidden, known by the opening quote; a number, true or null under a
            // secret name is shown.
            out.append(
                {here, child.scalar, child.scalar.startsWith(u'"') && SecretNames::contains(name)});
        } else {
            const bool object = child.type == JsonOutline::Node::Type::Object;
            out.append({here,
                        object ? QStringLiteral("{%1}").arg(child.children.size())
                               : QStringLiteral("[%1]").arg(child.children.size()),
                        false});
            flatten(child, here, out);
        }
    }
}

// members: false when the other row has no answer to compare them with.
Entries answer(const ExchangeRecord& r, bool members) {
    // A row that is no exchange has only its note to compare, and a failed one its failure text;
    // both use the status name, so they pair with a real status on the other side.
    if (r.kind != ExchangeRecord::Kind::Exchange) return {{QStringLiteral("状态"), r.note, false}};
    if (!r.failure.isEmpty()) return {{QStringLiteral("状态"), r.failure, false}};
    Entries e{{QStringLiteral("状态"), QString::number(r.status), false}};
    if (!members) return e;
    const QString text = DecodeResponseText(r.answer.head, r.answerContentType);
    // An answer kept only in part is not parsed as JSON; it falls through to the size entry below.
    if (r.answer.complete()) {
        if (const auto json = JsonOutline::parse(text);
            json && json->type != JsonOutline::Node::Type::Scalar) {
            Entries members;
            flatten(*json, {}, members);
            // Duplicate names pair in order: "a" and "a #2".
            return e + members;
        }
    }
    e.append({QStringLiteral("回答体"),
              QStringLiteral("%1 字节%2")
                  .arg(r.answer.size)
                  .arg(r.answer.complete() ? QStringLiteral("：") + SecretMask::text(text)
                                           : QStringLiteral("（只保留了首尾）")),
              false});
    return e;
}

// The names both sides have, in the order of one side.
QString sharedOrder(const Entries& side, const Entries& other) {
    QStringList names;
    for (const Entry& e : side) {
        const QString bare = e.name.section(QStringLiteral(" #"), 0, 0);
        if (names.contains(bare, Qt::CaseInsensitive)) continue;
        for (const Entry& f : other)
            if (f.name.section(QStringLiteral(" #"), 0, 0).compare(bare, Qt::CaseInsensitive) ==
                0) {
                names.append(bare);
                break;
            }
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

QList<Field> compare(const ExchangeRecord& left, const ExchangeRecord& right) {
    QList<Field> out;
    pairUp(out, QStringLiteral("请求行"), requestLine(left), requestLine(right));
    // Beside an unsent row, the heads the request object added (Host,
    // Accept, Content-Length) would all show as differences: compare what was set.
    const bool wire = !left.requestHeads.isEmpty() && !right.requestHeads.isEmpty();
    const Entries lh = headers(left, wire);
    const Entries rh = headers(right, wire);
    pairUp(out, QStringLiteral("请求头"), lh, rh, Qt::CaseInsensitive);
    // pairUp() matches by name wherever an entry stands, so a different order needs a field of its
    // own. Headers on one side only are left out, as they already show as differences.
    const QString leftOrder = sharedOrder(lh, rh);
    const QString rightOrder = sharedOrder(rh, lh);
    if (leftOrder.compare(rightOrder, Qt::CaseInsensitive) != 0)
        out.append({QStringLiteral("请求头"), QStringLiteral("（共有的请求头的顺序）"),
                    Field::Outcome::Differs, false, leftOrder, rightOrder});
    pairUp(out, QStringLiteral("请求体"), body(left), body(right));
    // With one answer missing, every member of the other would be listed as one-sided, so only the
    // status is compared.
    const bool members = left.answered() && right.answered();
    pairUp(out, QStringLiteral("回答"), answer(left, members), answer(right, members));
    return out;
}

QString text(const QList<Field>& fields, bool differencesOnly) {
    QString out;
    QString section;
    for (const Field& f : fields) {
        // Skipped before the heading is written, so a section without differences gets no heading.
        if (differencesOnly && f.outcome == Field::Outcome::Same) continue;
        // Relies on the fields of a section standing together, as compare() appends them.
        if (f.section != section) {
            section = f.section;
            out += QStringLiteral("== %1 ==\n").arg(section);
        }
        // Secret fields print the outcome without a value. Name and values go into one arg() call,
        // so a "%2" inside a value is not replaced in turn.
        switch (f.outcome) {
            case Field::Outcome::Same:
                out += f.secret ? QStringLiteral("  %1: same\n").arg(f.name)
                                : QStringLiteral("  %1: %2\n").arg(f.name, f.left);
                break;
            case Field::Outcome::Differs:
                out += f.secret ? QStringLiteral("≠ %1: differs\n").arg(f.name)
                                : QStringLiteral("≠ %1: %2 ⇢ %3\n").arg(f.name, f.left, f.right);
                break;
            case Field::Outcome::OnlyLeft:
                out += f.secret ? QStringLiteral("− %1（只在左边）\n").arg(f.name)
                                : QStringLiteral("− %1: %2\n").arg(f.name, f.left);
                break;
            case Field::Outcome::OnlyRight:
                out += f.secret ? QStringLiteral("+ %1（只在右边）\n").arg(f.name)
                                : QStringLiteral("+ %1: %2\n").arg(f.name, f.right);
                break;
        }
    }
    return out;
}

}  // namespace ExchangeDiff
