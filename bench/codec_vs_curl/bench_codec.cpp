// UTF8Encode and UTF8Decode of 100 MB against libcurl's curl_easy_escape and
// curl_easy_unescape. Both sides get the same text: ours as the QString the
// program holds, libcurl's as its UTF-8 bytes; each decodes its own encoded
// form. Only the conversion is timed, never the building of its input.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <string>

#include "text/Module_utf8.h"

namespace {

constexpr qsizetype kUtf8Bytes = 100'000'000;

// Status texts that mix Chinese, ASCII and punctuation, 100 MB as UTF-8.
const QString& mixedText() {
    static const QString text = [] {
        const QString piece =
            QStringLiteral("今天发布了新的接口 API v2, see https://example.test/a?b=1 ");
        const qsizetype pieceBytes = piece.toUtf8().size();
        QString s;
        s.reserve(kUtf8Bytes);
        for (qsizetype bytes = 0; bytes + pieceBytes <= kUtf8Bytes; bytes += pieceBytes) s += piece;
        return s;
    }();
    return text;
}

const QByteArray& mixedBytes() {
    static const QByteArray bytes = mixedText().toUtf8();
    return bytes;
}

// curl_easy_escape stops at an output of 24 MB (three times its 8 MB input
// limit), so a long text goes through it in slices; escaping is byte by byte,
// so a slice may end anywhere. The slices land in one buffer, as one call would
// leave them.
constexpr qsizetype kEscapeSlice = 4'000'000;

std::string curlEscape(CURL* handle, const QByteArray& bytes) {
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes.size()) * 3);
    for (qsizetype at = 0; at < bytes.size(); at += kEscapeSlice) {
        const int len = static_cast<int>(std::min(kEscapeSlice, bytes.size() - at));
        char* part = curl_easy_escape(handle, bytes.constData() + at, len);
        if (!part) return {};
        out.append(part);
        curl_free(part);
    }
    return out;
}

CURL* curlHandle() {
    static CURL* handle = curl_easy_init();
    return handle;
}

void BM_UTF8Encode(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) {
        QString encoded = Module_utf8::UTF8Encode(text);
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(state.iterations() * mixedBytes().size());
}

void BM_CurlEscape(benchmark::State& state) {
    const QByteArray& bytes = mixedBytes();
    for (auto _ : state) {
        std::string encoded = curlEscape(curlHandle(), bytes);
        if (encoded.empty()) state.SkipWithError("curl_easy_escape failed");
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_UTF8Decode(benchmark::State& state) {
    const QString encoded = Module_utf8::UTF8Encode(mixedText());
    if (Module_utf8::UTF8Decode(encoded) != mixedText()) state.SkipWithError("round trip failed");
    for (auto _ : state) {
        QString decoded = Module_utf8::UTF8Decode(encoded);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(state.iterations() * mixedBytes().size());
}

void BM_CurlUnescape(benchmark::State& state) {
    const std::string encoded = curlEscape(curlHandle(), mixedBytes());
    const int len = static_cast<int>(encoded.size());
    {
        int outLen = 0;
        char* check = curl_easy_unescape(curlHandle(), encoded.data(), len, &outLen);
        if (!check || QByteArray(check, outLen) != mixedBytes())
            state.SkipWithError("curl round trip failed");
        curl_free(check);
    }
    for (auto _ : state) {
        int outLen = 0;
        char* decoded = curl_easy_unescape(curlHandle(), encoded.data(), len, &outLen);
        if (!decoded) state.SkipWithError("curl_easy_unescape failed");
        benchmark::DoNotOptimize(decoded);
        curl_free(decoded);
    }
    state.SetBytesProcessed(state.iterations() * mixedBytes().size());
}

void settings(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_UTF8Encode)->Apply(settings);
BENCHMARK(BM_CurlEscape)->Apply(settings);
BENCHMARK(BM_UTF8Decode)->Apply(settings);
BENCHMARK(BM_CurlUnescape)->Apply(settings);

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    // Built before any timing starts, so the first benchmark pays nothing for it.
    std::printf("input: %lld bytes of UTF-8, %lld UTF-16 code units\n",
                static_cast<long long>(mixedBytes().size()),
                static_cast<long long>(mixedText().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_easy_cleanup(curlHandle());
    curl_global_cleanup();
    return 0;
}
