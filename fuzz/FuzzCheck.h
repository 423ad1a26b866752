#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A broken property is a finding: print what broke and abort, so libFuzzer
// keeps the input as a crash file.
namespace FuzzCheck {

// Non-ASCII and control characters as \uXXXX, so a report shows what differs.
inline std::string shown(const QString& text) {
    std::string out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != u'\\' && u != u'"') {
            out += static_cast<char>(u);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
            out += buf;
        }
    }
    return out + "\"";
}

inline std::string shown(std::string_view bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(b));
            out += buf;
        }
    }
    return out + "\"";
}

inline std::string shown(const QByteArray& bytes) {
    return shown(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Findings already reported can be muted while the owner fixes them, so a long
// run looks past them: QUILLO_FUZZ_KNOWN="id,id". Nothing is muted by default.
inline bool known(const char* id) {
    static const std::string list = [] {
        const char* env = std::getenv("QUILLO_FUZZ_KNOWN");
        return "," + std::string(env ? env : "") + ",";
    }();
    return list.find("," + std::string(id) + ",") != std::string::npos;
}

[[noreturn]] inline void fail(const char* file, int line, const char* what,
                              const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n%s\n", file, line, what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace FuzzCheck

// detail is only built when the check fails.
#define FUZZ_CHECK(cond, detail)                                         \
    do {                                                                 \
        if (!(cond)) FuzzCheck::fail(__FILE__, __LINE__, #cond, detail); \
    } while (0)
