// The sandbox's query and form readers. First byte:
//   'a' / 'h'  the rest as a raw query or body for parseApiForm / parseHtmlForm
//   'q'        a whole request: query line, Content-Type line, body, through
//              RequestInput::read as the server reads every API call
//   'A' / 'H'  pairs from the bytes, encoded as the platform's client (every
//              ASCII character as it is) or a browser encodes them, must read
//              back as the same pairs
// FormError and MultipartError are the allowed refusals of raw input.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sandbox/FormFields.h"
#include "sandbox/FormParser.h"
#include "sandbox/RequestInput.h"
#include "sandbox/SandboxErrors.h"
#include "text/Module_utf8.h"

namespace {

const std::vector<std::string> kKnown = {"status", "access_token", "pic", "lat", "long", "source"};

std::string describe(const FormFields& fields) {
    std::string out;
    for (const FormFields::Field& f : fields.fields())
        out += FuzzCheck::shown(f.name) + "=" + FuzzCheck::shown(f.value) + " ";
    return out;
}

void checkDistinctKnown(const FormFields& fields, const std::string& what) {
    std::set<std::string> seen;
    for (size_t i = 0; i < fields.fields().size(); ++i) {
        const std::string& name = fields.fields()[i].name;
        FUZZ_CHECK(seen.insert(name).second, "name twice: " + describe(fields) + what);
        // The first piece starts a pair whatever its name; the others only when known.
        if (i > 0)
            FUZZ_CHECK(std::find(kKnown.begin(), kKnown.end(), name) != kKnown.end(),
                       "unknown name kept apart: " + describe(fields) + what);
    }
}

void readRawApi(std::string_view raw) {
    try {
        checkDistinctKnown(FormParser::parseApiForm(raw, kKnown), "\nraw " + FuzzCheck::shown(raw));
    } catch (const FormError&) {
    }
}

void readRawHtml(std::string_view raw) {
    try {
        const FormFields fields = FormParser::parseHtmlForm(raw);
        const auto pieces = static_cast<size_t>(std::count(raw.begin(), raw.end(), '&')) + 1;
        FUZZ_CHECK(fields.fields().size() <= pieces,
                   "more pairs than pieces in " + FuzzCheck::shown(raw));
    } catch (const FormError&) {
    }
}

std::string_view takeLine(std::string_view& rest) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    return line;
}

void readRequest(std::string_view rest) {
    const std::string_view query = takeLine(rest);
    const std::string_view contentType = takeLine(rest);
    SandboxRequest req;
    req.method = "POST";
    req.target = "/2/t/add.json?" + std::string(query);
    req.path = "/2/t/add.json";
    if (!contentType.empty()) req.headers.emplace("Content-Type", std::string(contentType));
    req.headers.emplace("Content-Length", std::to_string(rest.size()));
    req.body = std::string(rest);
    try {
        const RequestInput::ApiInput input = RequestInput::read(req, kKnown);
        std::set<std::string> seen;
        for (const FormFields::Field& f : input.fields.fields())
            FUZZ_CHECK(seen.insert(f.name).second, "name twice: " + describe(input.fields));
        for (const MultipartPart& file : input.files)
            FUZZ_CHECK(file.filename.has_value(), "a text part among the files: " + file.name);
    } catch (const FormError&) {
    } catch (const MultipartError&) {
    }
}

QString utf8Text(FuzzedDataProvider& fdp, size_t max) {
    return QString::fromStdString(fdp.ConsumeRandomLengthString(max));
}

// The platform's client: UTF8Encode, which leaves every ASCII character as it
// is. "%" is written "%25" first, or "%41" in a value would read as "A".
std::string clientEncoded(const QString& value) {
    QString text = value;
    text.replace(u'%', QStringLiteral("%25"));
    return Module_utf8::UTF8Encode(text).toStdString();
}

bool isKnown(const std::string& name) {
    return std::find(kKnown.begin(), kKnown.end(), name) != kKnown.end();
}

// A value holding "&name=" with a known name not given yet cannot be told
// from a new pair: that is the platform's rule, so such inputs are skipped.
bool ambiguous(const QString& value, const std::set<std::string>& given) {
    const QStringList pieces = value.split(u'&');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const std::string name = pieces[i].section(u'=', 0, 0).toStdString();
        if (isKnown(name) && !given.count(name)) return true;
    }
    return false;
}

void apiRoundTrip(FuzzedDataProvider& fdp) {
    std::vector<std::pair<std::string, QString>> pairs;
    std::set<std::string> given;
    const int count = fdp.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (i == 0 && fdp.ConsumeBool()) {
            // The first pair may carry any name without a separator in it.
            for (const char c : fdp.ConsumeRandomLengthString(12))
                if (c != '&' && c != '=' && c != '%' && static_cast<unsigned char>(c) < 0x80)
                    name += c;
        } else {
            name = kKnown[fdp.ConsumeIntegralInRange<size_t>(0, kKnown.size() - 1)];
        }
        if (given.count(name)) continue;
        given.insert(name);
        QString value = utf8Text(fdp, 60);
        // A token never holds "&": the reader drops what follows one.
        if (name == "access_token") value.remove(u'&');
        pairs.emplace_back(name, value);
    }
    std::set<std::string> before;
    for (const auto& [name, value] : pairs) {
        before.insert(name);
        if (ambiguous(value, before)) return;
    }
    std::string raw;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) raw += '&';
        raw += pairs[i].first + "=" + clientEncoded(pairs[i].second);
    }
    FormFields fields;
    try {
        fields = FormParser::parseApiForm(raw, kKnown);
    } catch (const FormError& error) {
        FUZZ_CHECK(false,
                   std::string("refused: ") + error.what() + "\nraw " + FuzzCheck::shown(raw));
    }
    std::string want;
    for (const auto& [name, value] : pairs)
        want += FuzzCheck::shown(name) + "=" + FuzzCheck::shown(value) + " ";
    FUZZ_CHECK(fields.fields().size() == pairs.size(),
               "raw " + FuzzCheck::shown(raw) + "\ngot " + describe(fields) + "\nwant " + want);
    for (size_t i = 0; i < pairs.size(); ++i) {
        FUZZ_CHECK(fields.fields()[i].name == pairs[i].first &&
                       fields.fields()[i].value == pairs[i].second,
                   "raw " + FuzzCheck::shown(raw) + "\ngot " + describe(fields) + "\nwant " + want);
    }
}

// A browser's encoding: unreserved characters as they are, space as "+", every other byte %XX.
std::string browserEncoded(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void htmlRoundTrip(FuzzedDataProvider& fdp) {
    std::vector<std::pair<std::string, QString>> pairs(fdp.ConsumeIntegralInRange(0, 6));
    std::string raw;
    std::string want;
    for (auto& [name, value] : pairs) {
        name = utf8Text(fdp, 20).toStdString();
        value = utf8Text(fdp, 60);
        if (!raw.empty()) raw += '&';
        raw += browserEncoded(name) + "=" + browserEncoded(value.toStdString());
        want += FuzzCheck::shown(name) + "=" + FuzzCheck::shown(value) + " ";
    }
    FormFields fields;
    try {
        fields = FormParser::parseHtmlForm(raw);
    } catch (const FormError& error) {
        FUZZ_CHECK(false,
                   std::string("refused: ") + error.what() + "\nraw " + FuzzCheck::shown(raw));
    }
    FUZZ_CHECK(fields.fields().size() == pairs.size(),
               "raw " + FuzzCheck::shown(raw) + "\ngot " + describe(fields) + "\nwant " + want);
    for (size_t i = 0; i < pairs.size(); ++i) {
        FUZZ_CHECK(fields.fields()[i].name == pairs[i].first &&
                       fields.fields()[i].value == pairs[i].second,
                   "raw " + FuzzCheck::shown(raw) + "\ngot " + describe(fields) + "\nwant " + want);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzedDataProvider fdp(data + 1, size - 1);
    static constexpr std::string_view kModes = "ahqAH";
    const char mode = kModes.find(static_cast<char>(data[0])) != std::string_view::npos
                          ? static_cast<char>(data[0])
                          : kModes[data[0] % kModes.size()];
    switch (mode) {
        case 'a':
            readRawApi(rest);
            break;
        case 'h':
            readRawHtml(rest);
            break;
        case 'q':
            readRequest(rest);
            break;
        case 'A':
            apiRoundTrip(fdp);
            break;
        case 'H':
            htmlRoundTrip(fdp);
            break;
        default:
            break;
    }
    return 0;
}
