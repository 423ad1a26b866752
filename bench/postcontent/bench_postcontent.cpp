// BuildPostContent of 32,767 pairs against plain appending of the same keys
// and values with "=" and "&" into one text; the dictionary exists before the
// clock starts. Both texts are compared once, so the speed is of the same result.
#include <benchmark/benchmark.h>

#include <QString>

#include "client/clsQuillo.h"

namespace {

constexpr int kPairs = 32767;

const ParamDict& dictionary() {
    static const ParamDict made = [] {
        ParamDict d;
        for (int i = 0; i < kPairs; ++i)
            d.add(QStringLiteral("param_%1").arg(i), QStringLiteral("%E4%BD%A0 value %1").arg(i));
        return d;
    }();
    return made;
}

QString plainAppending(const ParamDict& d) {
    QString text;
    for (qsizetype i = 0; i < d.count(); ++i) {
        if (i > 0) text += u'&';
        text += d.key(i);
        text += u'=';
        text += d.item(i);
    }
    return text;
}

void BM_PlainAppendingReference(benchmark::State& state) {
    for (auto _ : state) {
        const QString text = plainAppending(dictionary());
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_PlainAppendingReference)->Unit(benchmark::kMillisecond);

void BM_BuildPostContent(benchmark::State& state) {
    const clsQuillo client;
    if (client.BuildPostContent(dictionary()) != plainAppending(dictionary()))
        state.SkipWithError("BuildPostContent differs from plain appending");
    for (auto _ : state) {
        const QString text = client.BuildPostContent(dictionary());
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_BuildPostContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
