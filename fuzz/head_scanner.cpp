// The sandbox's HeadScanner: where a request's head ends and whether it is
// refused. The input is the bytes a client sends; its last bytes (read by
// FuzzedDataProvider from the end) choose the limits, small enough for a short
// input to pass them, and how the bytes arrive. The scanner is fed growing
// prefixes, each in a heap block of exactly its size, so a read past what was
// received is AddressSanitizer's to see. Its verdicts must be the same fed
// whole or in pieces, never change once given, and agree with a reading of the
// stated rules of its own: the head ends at the first line that is exactly
// CRLF after the request line (lines cut at LF), at most maxHeadBytes and
// maxHeaderLines header lines, one plain Content-Length (1 to 18 digits, the
// same value if repeated, never with Transfer-Encoding), at most maxBodyBytes,
// and a body up to gatheredBodyBytes gathered with the head.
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
        case Verdict::BadFraming:
            return "BadFraming";
        case Verdict::BodyTooLarge:
            return "BodyTooLarge";
    }
    return "?";
}

struct Expected {
    Verdict verdict = Verdict::NeedMore;
    size_t headBytes = 0;         // when Ready
    bool bodyLeftToRead = false;  // when Ready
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

// The rules read on everything received, written apart from the scanner.
Expected judge(std::string_view all, const HeadScanner::Limits& limits) {
    const size_t blank = all.find("\n\r\n");  // a CRLF line right after some line
    const size_t headEnd = blank == std::string_view::npos ? 0 : blank + 3;
    const std::string_view lines = headEnd ? all.substr(0, blank + 1) : all;
    const auto complete = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
    // The request line and at most maxHeaderLines header lines.
    if (complete > static_cast<size_t>(limits.maxHeaderLines) + 1) return {Verdict::HeadTooLarge};
    if ((headEnd ? headEnd : all.size()) > limits.maxHeadBytes) return {Verdict::HeadTooLarge};
    if (!headEnd) return {Verdict::NeedMore};

    std::optional<std::string> length;
    bool chunked = false, expect = false;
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
            if (!digits || (length && *length != value)) return {Verdict::BadFraming};
            length = value;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "expect") {
            expect = true;
        }
    }
    if (chunked && length) return {Verdict::BadFraming};
    const unsigned long long bodyBytes = length ? std::stoull(*length) : 0;
    if (bodyBytes > limits.maxBodyBytes) return {Verdict::BodyTooLarge};
    const bool later = chunked || expect || bodyBytes > limits.gatheredBodyBytes;
    const size_t gathered = later ? 0 : static_cast<size_t>(bodyBytes);
    if (all.size() < headEnd + gathered) return {Verdict::NeedMore};
    return {Verdict::Ready, headEnd, later};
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
           std::to_string(l.maxHeaderLines) + " body " + std::to_string(l.maxBodyBytes) +
           " gathered " + std::to_string(l.gatheredBodyBytes) + "\ninput " + FuzzCheck::shown(all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    HeadScanner::Limits limits;
    if (!fdp.ConsumeBool()) {
        limits.maxHeadBytes = fdp.ConsumeIntegralInRange<size_t>(0, 600);
        limits.maxHeaderLines = fdp.ConsumeIntegralInRange(0, 12);
        limits.maxBodyBytes = fdp.ConsumeIntegralInRange<size_t>(0, 400);
        limits.gatheredBodyBytes = fdp.ConsumeIntegralInRange<size_t>(0, 100);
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
        FUZZ_CHECK(
            whole.headBytes() == want.headBytes && whole.bodyLeftToRead() == want.bodyLeftToRead,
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
        FUZZ_CHECK(
            fed.headBytes() == whole.headBytes() && fed.bodyLeftToRead() == whole.bodyLeftToRead(),
            report(all, limits, "in pieces the head ends elsewhere"));

    // Reset forgets everything: the next request on the connection is judged afresh.
    fed.reset();
    FUZZ_CHECK(fed.scan(received.view()) == once, report(all, limits, "after reset"));
    return 0;
}
