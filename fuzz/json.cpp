// GetJsonValue on fuzzed JSON. Input: the member name on the first line
// ("*" followed by bytes picks one of the document's own keys), then the JSON
// as UTF-8. Checked against what QJsonDocument holds for the member: strings
// and Booleans exactly, numbers by the double they read back as, arrays and
// objects by parsing the text again. Nothing may throw.
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/Module_Json.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool isIntegerText(const QString& text) {
    const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty()) return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// strtod, which rounds correctly and gives infinity past the range.
double readsAs(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lf = input.indexOf('\n');
    if (lf < 0) return 0;
    const QByteArrayView nameBytes = input.first(lf);
    const QString json = QString::fromUtf8(input.sliced(lf + 1));

    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    QString name = QString::fromUtf8(nameBytes);
    if (nameBytes.startsWith('*') && doc.isObject() && !doc.object().isEmpty()) {
        const QStringList keys = doc.object().keys();
        name = keys[static_cast<qsizetype>(nameBytes.size()) % keys.size()];
    }

    const QString got = Module_Json::GetJsonValue(json, name);
    const auto what = [&] {
        return "member " + FuzzCheck::shown(name) + " of " + FuzzCheck::shown(json) + "\ngot " +
               FuzzCheck::shown(got);
    };
    if (!doc.isObject()) {
        FUZZ_CHECK(got.isEmpty(), "a value from a non-object, " + what());
        return 0;
    }
    const QJsonValue value = doc.object().value(name);
    switch (value.type()) {
        case QJsonValue::String:
            FUZZ_CHECK(got == value.toString(), what());
            break;
        case QJsonValue::Bool:
            FUZZ_CHECK(got == (value.toBool() ? QStringLiteral("true") : QStringLiteral("false")),
                       what());
            break;
        case QJsonValue::Double: {
            const double want = value.toDouble();
            FUZZ_CHECK(!got.isEmpty(), what());
            if (isIntegerText(got)) {
                // Whole numbers come out as digits: the literal or the exact integer.
                FUZZ_CHECK(readsAs(got) == want, "digits read as another number, " + what());
            } else {
                FUZZ_CHECK(readsAs(got) == want, "reads back as another double, " + what());
            }
            break;
        }
        case QJsonValue::Array: {
            const QJsonDocument again = QJsonDocument::fromJson(got.toUtf8());
            FUZZ_CHECK(again.isArray() && again.array() == value.toArray(), what());
            break;
        }
        case QJsonValue::Object: {
            const QJsonDocument again = QJsonDocument::fromJson(got.toUtf8());
            FUZZ_CHECK(again.isObject() && again.object() == value.toObject(), what());
            break;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            FUZZ_CHECK(got.isEmpty(), what());
            break;
    }
    return 0;
}
