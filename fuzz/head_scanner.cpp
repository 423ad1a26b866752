// The sandbox's HeadScanner: where a request's head ends and whether it is
// refused. The input is the bytes a client sends; its last bytes (read by
// FuzzedDataProvider from the end) choose the limits, small enough for a short
// input to pass them, and how the bytes arrive. The scanner is fed growing
// prefixes, each in a heap block of exactly its size, so a read past what was
// received is AddressSanitizer's to see. Its verdicts must be the same fed
// whole or in pieces, never change once given, and agree with a reading of the
// stated rules of its own: the head ends at the first line that is exactly
// CRLF after the request line (lines cut at LF); at most maxHeadBytes, at most
// maxLineBytes a line and maxHeaderLines header lines, the limit broken at the
// earliest byte deciding; one plain Content-Length (1 to 18 digits, the same
// value if repeated), or one Transfer-Encoding that is "chunked", never both;
// at most maxBodyBytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sandbox/HeadScanner.h"

namespace {

using Verdict = HeadScanner::Verdict;

const char* nameOf(Verdict v) {
    switch (v) {
        case Verdict::NeedMore:
            return "NeedMore";
        case Verdict::Ready:
            return "Ready";
        case Verdict::HeadTooLarge:
            return "HeadTooLarge";
        case Verdict::TargetTooLong:
            return "TargetTooLong";
        case Verdict::BadLength:
            return "BadLength";
        case Verdict::BadCoding:
            return "BadCoding";
        case Verdict::BodyTooLarge:
            return "BodyTooLarge";
    }
    return "?";
}

struct Expected {
    Verdict verdict = Verdict::NeedMore;
    size_t headBytes = 0;  // when Ready
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// A broken limit: the verdict, and the count of bytes received when it broke.
struct Break {
    Verdict verdict;
    size_t at;
};

// The limits on size and lines, each with the byte whose arrival breaks it;
// the earliest decides, a line's before the size's at the same byte.
std::optional<Verdict> brokenLimit(std::string_view all, size_t headEnd,
                                   const HeadScanner::Limits& limits) {
    std::vector<Break> breaks;
    const std::string_view head = headEnd ? all.substr(0, headEnd) : all;
    size_t start = 0;
    size_t complete = 0;  // lines ended by LF, the blank line at the end not counted
    for (size_t piece = 0; start < head.size(); ++piece) {
        const size_t lf = head.find('\n', start);
        const size_t end = lf == std::string_view::npos ? head.size() : lf + 1;
        if (end - start > limits.maxLineBytes)
            breaks.push_back({piece == 0 ? Verdict::TargetTooLong : Verdict::HeadTooLarge,
                              start + limits.maxLineBytes + 1});
        const bool blankAtEnd = headEnd && end == headEnd;
        if (lf != std::string_view::npos && !blankAtEnd &&
            ++complete == static_cast<size_t>(limits.maxHeaderLines) + 2)
            breaks.push_back({Verdict::HeadTooLarge, end});
        start = end;
    }
    if (head.size() > limits.maxHeadBytes)
        breaks.push_back({Verdict::HeadTooLarge, limits.maxHeadBytes + 1});
    if (breaks.empty()) return std::nullopt;
    return std::min_element(breaks.begin(), breaks.end(),
                            [](const Break& a, const Break& b) { return a.at < b.at; })
        ->verdict;
}

// The rules read on everything received, written apart from the scanner.
Expected judge(std::string_view all, const HeadScanner::Limits& limits) {
    const size_t blank = all.find("\n\r\n");  // a CRLF line right after some line
    const size_t headEnd = blank == std::string_view::npos ? 0 : blank + 3;
    if (const auto broken = brokenLimit(all, headEnd, limits)) return {*broken};
    if (!headEnd) return {Verdict::NeedMore};

    const std::string_view lines = all.substr(0, blank + 1);
    std::optional<std::string> length;
    int codings = 0;
    bool chunked = false;
    std::string_view rest = lines.substr(lines.find('\n') + 1);
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf + 1);
        rest.remove_prefix(lf + 1);
        if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") continue;
        const std::string_view body = line.substr(0, line.size() - 2);
        const size_t colon = body.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lower(body.substr(0, colon));
        const std::string value(trimBlanks(body.substr(colon + 1)));
        if (name == "content-length") {
            const bool digits = !value.empty() && value.size() <= 18 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || (length && *length != value)) return {Verdict::BadLength};
            length = value;
        } else if (name == "transfer-encoding") {
            ++codings;
            chunked = lower(value) == "chunked";
        }
    }
    if (codings > 1 || (codings == 1 && !chunked)) return {Verdict::BadCoding};
    if (codings == 1 && length) return {Verdict::BadLength};
    const unsigned long long bodyBytes = length ? std::stoull(*length) : 0;
    if (bodyBytes > limits.maxBodyBytes) return {Verdict::BodyTooLarge};
    return {Verdict::Ready, headEnd};
}

// A prefix of the input in a heap block of its own exact size.
struct Received {
    explicit Received(std::string_view bytes)
        : size(bytes.size()), block(std::make_unique<char[]>(std::max<size_t>(size, 1))) {
        if (size) std::memcpy(block.get(), bytes.data(), size);
    }
    std::string_view view() const { return {block.get(), size}; }
    size_t size;
    std::unique_ptr<char[]> block;
};

std::string report(std::string_view all, const HeadScanner::Limits& l, const std::string& what) {
    return what + "\nlimits head " + std::to_string(l.maxHeadBytes) + " lines " +
           std::to_string(l.maxHeaderLines) + " line " + std::to_string(l.maxLineBytes) + " body " +
           std::to_string(l.maxBodyBytes) + "\ninput " + FuzzCheck::shown(all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    HeadScanner::Limits limits;
    if (!fdp.ConsumeBool()) {
        limits.maxHeadBytes = fdp.ConsumeIntegralInRange<size_t>(0, 600);
        limits.maxHeaderLines = fdp.ConsumeIntegralInRange(0, 12);
        limits.maxBodyBytes = fdp.ConsumeIntegralInRange<size_t>(0, 400);
        limits.maxLineBytes = fdp.ConsumeIntegralInRange<size_t>(0, 200);
    }
    const unsigned step = fdp.ConsumeIntegralInRange<unsigned>(0, 64);  // 0: one byte at a time
    const std::vector<uint8_t> bytes = fdp.ConsumeRemainingBytes<uint8_t>();
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const Expected want = judge(all, limits);

    HeadScanner whole(limits);
    const Received received(all);
    const Verdict once = whole.scan(received.view());
    FUZZ_CHECK(once == want.verdict,
               report(all, limits,
                      std::string("whole: ") + nameOf(once) + ", rules: " + nameOf(want.verdict)));
    if (once == Verdict::Ready) {
        FUZZ_CHECK(whole.headBytes() == want.headBytes,
                   report(all, limits,
                          "head ends at " + std::to_string(whole.headBytes()) +
                              ", rules: " + std::to_string(want.headBytes)));
        FUZZ_CHECK(whole.headBytes() <= limits.maxHeadBytes && whole.headBytes() <= all.size(),
                   report(all, limits, "a head past its limit or its bytes"));
    }

    // The same bytes as they might arrive: a verdict once given stays.
    HeadScanner fed(limits);
    std::optional<Verdict> given;
    size_t n = 0;
    unsigned turn = 0;
    do {
        const size_t piece = step == 0 ? 1 : 1 + (step * 7 + turn++ * 13) % (step * 3);
        n = std::min(all.size(), n + piece);
        const Received prefix(all.substr(0, n));
        const Verdict v = fed.scan(prefix.view());
        if (given) {
            FUZZ_CHECK(v == *given, report(all, limits,
                                           std::string("verdict changed from ") + nameOf(*given) +
                                               " to " + nameOf(v) + " at " + std::to_string(n)));
        } else if (v != Verdict::NeedMore) {
            given = v;
        }
    } while (n < all.size());
    const Verdict last = fed.scan(received.view());
    FUZZ_CHECK(last == once,
               report(all, limits,
                      std::string("in pieces: ") + nameOf(last) + ", whole: " + nameOf(once)));
    if (last == Verdict::Ready)
        FUZZ_CHECK(fed.headBytes() == whole.headBytes(),
                   report(all, limits, "in pieces the head ends elsewhere"));

    // Reset forgets everything: the next request on the connection is judged afresh.
    fed.reset();
    FUZZ_CHECK(fed.scan(received.view()) == once, report(all, limits, "after reset"));
    return 0;
}
