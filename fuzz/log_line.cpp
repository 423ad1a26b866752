// The sandbox's log lines (LogLine). First byte:
//   'f'  the rest as method, target and status (FuzzedDataProvider) for format
//   'h'  the rest as a raw request head for fromHead, as the gate logs a refusal
//   's'  a target that carries a token after a separator (a query, "&", ";",
//        "=", "#", "/", any of them escaped), with fuzz bytes before and after
// Every line must be "METHOD PATH STATUS": printable ASCII only, the method one
// of HTTP's nine words or "?", the path the target's beginning (bytes outside
// printable ASCII shown as "?") cut before anything that may start a parameter
// and at 512 bytes, so no query and no token survives.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sandbox/LogLine.h"

namespace {

constexpr size_t kMostPath = 512;
constexpr std::string_view kToken = "T0KENs3cr3t9";

constexpr std::array<std::string_view, 9> kMethods = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};

bool isHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Where a parameter may start at i: one of ? & ; = #, or one of them escaped.
bool parameterAt(std::string_view target, size_t i) {
    const char c = target[i];
    if (c == '?' || c == '&' || c == ';' || c == '=' || c == '#') return true;
    if (c != '%' || i + 2 >= target.size() || !isHex(target[i + 1]) || !isHex(target[i + 2]))
        return false;
    const std::string pair{target[i + 1], static_cast<char>(target[i + 2] | 0x20)};
    return pair == "3f" || pair == "26" || pair == "3b" || pair == "3d" || pair == "23";
}

char shownByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7f ? c : '?';
}

std::string report(std::string_view method, std::string_view target, const std::string& line,
                   const char* what) {
    return std::string(what) + "\nmethod " + FuzzCheck::shown(method) + "\ntarget " +
           FuzzCheck::shown(target) + "\nline " + FuzzCheck::shown(line);
}

// The line for this method, target and status, checked field by field.
void checkLine(const std::string& line, std::string_view method, std::string_view target,
               int status) {
    const auto r = [&](const char* what) { return report(method, target, line, what); };
    FUZZ_CHECK(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; }),
               r("not printable ASCII"));
    FUZZ_CHECK(std::count(line.begin(), line.end(), ' ') == 2, r("not three fields"));
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    const std::string_view shownMethod = std::string_view(line).substr(0, first);
    const std::string_view path = std::string_view(line).substr(first + 1, second - first - 1);
    FUZZ_CHECK(line.substr(second + 1) == std::to_string(status), r("the status"));

    const bool known = std::find(kMethods.begin(), kMethods.end(), method) != kMethods.end();
    FUZZ_CHECK(shownMethod == (known ? method : std::string_view("?")), r("the method"));

    // The path: the target's first bytes as shown, up to a parameter or the bound.
    FUZZ_CHECK(!path.empty() && path.size() <= kMostPath, r("the path's length"));
    // "-" stands for an empty path unless the target itself starts with "-".
    const size_t kept = path == "-" && (target.empty() || target[0] != '-') ? 0 : path.size();
    FUZZ_CHECK(kept <= target.size(), r("a path longer than the target"));
    for (size_t i = 0; i < kept; ++i) {
        FUZZ_CHECK(!parameterAt(target, i), r("a parameter survives"));
        FUZZ_CHECK(path[i] == shownByte(target[i]), r("a byte not the target's"));
    }
    // Cut no earlier than needed: at the end, the bound, or something that
    // looks like a separator (a "%" whose escape is cut too is taken as one).
    if (kept < target.size() && kept < kMostPath)
        FUZZ_CHECK(parameterAt(target, kept) || target[kept] == '%', r("cut short"));
}

void formatted(FuzzedDataProvider& fdp) {
    const std::string method = fdp.ConsumeRandomLengthString(12);
    const std::string target = fdp.ConsumeRandomLengthString(1200);
    const int status = fdp.ConsumeIntegral<int>();
    checkLine(LogLine::format(method, target, status), method, target, status);
}

void fromHead(std::string_view head, int status) {
    const std::string line = LogLine::fromHead(head, status);
    const std::string_view first = head.substr(0, head.find('\n'));
    const std::string_view method = first.substr(0, first.find(' '));
    const std::string_view target = LogLine::targetOf(head);
    checkLine(line, method, target, status);
    // The target is the request line's second word.
    if (first.find(' ') != std::string_view::npos) {
        const std::string_view after = first.substr(first.find(' ') + 1);
        FUZZ_CHECK(target == after.substr(0, after.find(' ')),
                   report(method, target, line, "not the request line's target"));
    } else {
        FUZZ_CHECK(target.empty(), report(method, target, line, "a target without a space"));
    }
}

void tokenAfterSeparator(FuzzedDataProvider& fdp) {
    static constexpr std::array<std::string_view, 14> kBefore = {
        "?", "&", ";", "#", "/", "%3F", "%3f", "%26", "%3B", "%3b", "%23", "?x=1&", "", "%2F"};
    static constexpr std::array<std::string_view, 5> kEquals = {"=", "%3D", "%3d", "=%20", "=="};
    static constexpr std::array<std::string_view, 4> kNames = {"access_token", "code",
                                                               "client_secret", "refresh_token"};
    const std::string method = std::string(kMethods[fdp.ConsumeIntegralInRange<size_t>(0, 8)]);
    std::string prefix = fdp.ConsumeRandomLengthString(700);
    for (size_t at; (at = prefix.find(kToken)) != std::string::npos;) prefix.erase(at, 1);
    const std::string_view before = kBefore[fdp.ConsumeIntegralInRange<size_t>(0, 13)];
    const std::string_view name = kNames[fdp.ConsumeIntegralInRange<size_t>(0, 3)];
    const std::string_view equals = kEquals[fdp.ConsumeIntegralInRange<size_t>(0, 4)];
    const std::string target = prefix + std::string(before) + std::string(name) +
                               std::string(equals) + std::string(kToken) +
                               fdp.ConsumeRemainingBytesAsString();
    const std::string line = LogLine::format(method, target, 200);
    checkLine(line, method, target, 200);
    FUZZ_CHECK(line.find(kToken) == std::string::npos,
               report(method, target, line, "the token is in the line"));
    const std::string head = method + " " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    FUZZ_CHECK(LogLine::fromHead(head, 400).find(kToken) == std::string::npos,
               report(method, target, line, "the token is in the refusal's line"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzedDataProvider fdp(data + 1, size - 1);
    static constexpr std::string_view kModes = "fhs";
    const char mode = kModes.find(static_cast<char>(data[0])) != std::string_view::npos
                          ? static_cast<char>(data[0])
                          : kModes[data[0] % kModes.size()];
    switch (mode) {
        case 'f':
            formatted(fdp);
            break;
        case 'h':
            fromHead(rest, size > 1 ? 400 + data[size - 1] % 100 : 400);
            break;
        case 's':
            tokenAfterSeparator(fdp);
            break;
        default:
            break;
    }
    return 0;
}
