// Building a dictionary of 32,767 entries (the most an upload takes), through
// ParamDict::add and through TestCall::buildDictionary, against the least any
// ordered dictionary with unique keys must do: append to a list and insert
// into a hash. The keys and values exist before the clock starts.
#include <benchmark/benchmark.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include "explorer/TestCallDictionary.h"
#include "params/ParamDict.h"

namespace {

constexpr int kEntries = 32767;

const TestCall::ParameterRows& rows() {
    static const TestCall::ParameterRows made = [] {
        TestCall::ParameterRows r;
        for (int i = 0; i < kEntries; ++i)
            r.append({QStringLiteral("param_%1").arg(i), QStringLiteral("value %1").arg(i)});
        return r;
    }();
    return made;
}

void BM_ListPlusHashReference(benchmark::State& state) {
    for (auto _ : state) {
        QList<QPair<QString, QString>> list;
        QHash<QString, qsizetype> index;
        for (const auto& [key, value] : rows()) {
            if (index.contains(key)) state.SkipWithError("duplicate key");
            index.insert(key, list.size());
            list.append({key, value});
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_ListPlusHashReference)->Unit(benchmark::kMillisecond);

void BM_ParamDictAdd(benchmark::State& state) {
    for (auto _ : state) {
        ParamDict dict;
        for (const auto& [key, value] : rows())
            if (!dict.add(key, value)) state.SkipWithError("duplicate key");
        benchmark::DoNotOptimize(dict.count());
    }
}
BENCHMARK(BM_ParamDictAdd)->Unit(benchmark::kMillisecond);

void BM_TestCallBuildDictionary(benchmark::State& state) {
    for (auto _ : state) {
        const ParamDict dict = TestCall::buildDictionary(TestCall::SubmitKind::Post, rows());
        if (dict.count() != kEntries) state.SkipWithError("entries lost");
        benchmark::DoNotOptimize(dict.count());
    }
}
BENCHMARK(BM_TestCallBuildDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
