// GetJsonValue on fuzzed JSON. Input: the member name on the first line
// ("*" followed by bytes picks one of the document's own keys), then the JSON
// as UTF-8. Checked against a grammar checker of its own (JsonGrammar.h), not
// the reader under test: invalid JSON and non-objects give the empty text;
// strings exactly; integers as canonical digits within 64 bits, as written
// beyond; other numbers by the double they read back as, or as written past a
// double's range; arrays and objects as valid JSON of the same kind and size;
// members nested deeper than 512 brackets as the empty text; read together with
// others in one pass, a name reads as it does alone. Nothing may throw.
#include <QByteArrayView>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/Module_Json.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/JsonGrammar.h"

namespace {

constexpr int kMemberDepth = 512;  // the depth GetJsonValue promises to read

bool isIntegerLiteral(const QByteArray& literal) {
    return !literal.contains('.') && !literal.contains('e') && !literal.contains('E');
}

void checkNumber(const QByteArray& literal, const QString& got, const std::string& what) {
    const QString asWritten = QString::fromLatin1(literal);
    if (isIntegerLiteral(literal)) {
        errno = 0;
        const long long whole = std::strtoll(literal.constData(), nullptr, 10);
        const QString want = errno == ERANGE ? asWritten : QString::number(whole);
        FUZZ_CHECK(got == want, "integer, want " + FuzzCheck::shown(want) + ", " + what);
        return;
    }
    errno = 0;
    const double value = std::strtod(literal.constData(), nullptr);
    const bool outOfRange = errno == ERANGE || std::isinf(value);
    if (outOfRange && (value == 0 || std::isinf(value))) {
        FUZZ_CHECK(got == asWritten, "beyond a double, not as written, " + what);
        return;
    }
    if (outOfRange && got == asWritten) return;  // a subnormal may be given as written
    const QByteArray back = got.toLatin1();
    char* end = nullptr;
    const double again = std::strtod(back.constData(), &end);
    FUZZ_CHECK(!back.isEmpty() && *end == '\0' && again == value,
               "reads back as another double, " + what);
}

void checkContainer(const JsonGrammar::Member& m, const QString& got, const std::string& what) {
    const QByteArray text = got.toUtf8();
    const JsonGrammar::Document was = JsonGrammar::Checker(m.text).document();
    const JsonGrammar::Document now = JsonGrammar::Checker(text).document();
    const bool sameKind = now.valid && now.object == (m.kind == JsonGrammar::Kind::Object) &&
                          text.startsWith(m.kind == JsonGrammar::Kind::Object ? '{' : '[');
    FUZZ_CHECK(sameKind, "not JSON of the same kind, " + what);
    if (m.kind == JsonGrammar::Kind::Object) {
        // Keys as a set: a repeated key is one member.
        QSet<QString> a, b;
        for (const auto& x : was.members) a.insert(x.key);
        for (const auto& x : now.members) b.insert(x.key);
        FUZZ_CHECK(a == b, "object with other keys, " + what);
    } else {
        FUZZ_CHECK(was.elements == now.elements, "array of another size, " + what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lf = input.indexOf('\n');
    if (lf < 0) return 0;
    const QByteArrayView nameBytes = input.first(lf);
    const QString json = QString::fromUtf8(input.sliced(lf + 1));

    // The oracle reads the text the function is given.
    const JsonGrammar::Document doc = JsonGrammar::Checker(json.toUtf8()).document();
    QString name = QString::fromUtf8(nameBytes);
    if (nameBytes.startsWith('*') && !doc.members.isEmpty())
        name = doc.members[static_cast<qsizetype>(nameBytes.size()) % doc.members.size()].key;

    const QString got = Module_Json::GetJsonValue(json, name);
    // Read with others in one pass, the name reads the same, and so do the others.
    const QString other = doc.members.isEmpty() ? QStringLiteral("x") : doc.members.front().key;
    const QStringList together = Module_Json::GetJsonValues(json, {other, name, name});
    FUZZ_CHECK(together == QStringList({Module_Json::GetJsonValue(json, other), got, got}),
               "read together otherwise: " + FuzzCheck::shown(together.join(u'|')) + " for " +
                   FuzzCheck::shown(name) + " of " + FuzzCheck::shown(json));
    if (!doc.known) return 0;
    const auto what = [&] {
        return "member " + FuzzCheck::shown(name) + " of " + FuzzCheck::shown(json) + "\ngot " +
               FuzzCheck::shown(got);
    };
    if (!doc.valid || !doc.object) {
        FUZZ_CHECK(got.isEmpty(), std::string(doc.valid ? "a value from a non-object, "
                                                        : "a value from invalid JSON, ") +
                                      what());
        return 0;
    }
    const JsonGrammar::Member* member = nullptr;
    for (const JsonGrammar::Member& m : doc.members)
        if (m.key == name) member = &m;  // the last one wins
    if (!member || member->depth > kMemberDepth) {
        FUZZ_CHECK(got.isEmpty(), "a value for a missing or too deep member, " + what());
        return 0;
    }
    switch (member->kind) {
        case JsonGrammar::Kind::String:
            FUZZ_CHECK(got == JsonGrammar::Checker::stringText(member->text), what());
            break;
        case JsonGrammar::Kind::True:
            FUZZ_CHECK(got == QStringLiteral("true"), what());
            break;
        case JsonGrammar::Kind::False:
            FUZZ_CHECK(got == QStringLiteral("false"), what());
            break;
        case JsonGrammar::Kind::Null:
            FUZZ_CHECK(got.isEmpty(), what());
            break;
        case JsonGrammar::Kind::Number:
            checkNumber(member->text, got, what());
            break;
        case JsonGrammar::Kind::Object:
        case JsonGrammar::Kind::Array:
            checkContainer(*member, got, what());
            break;
    }
    return 0;
}
