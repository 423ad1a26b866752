/*
 * Measures how fast text is encoded to and decoded from UTF-8 and a table is cut out of a large
 * documentation page, with a bare PCRE2 search as yardstick for the latter. Inputs come from
 * mixedText and page, which build each text once and keep it, before the timed loops. The page
 * benchmarks compare the length they found with the generated table on each pass, so a fast wrong
 * answer shows up as an error.
 */
#include <benchmark/benchmark.h>

// Must stand before pcre2.h: it maps the plain pcre2_ names to the 16-bit library, which reads
// QString's UTF-16 units without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <map>

#include "tests/support/DocPage.h"
#include "text/Module_utf8.h"
#include "text/PatternFunctions.h"
#include "text/PcrePattern.h"

namespace {

const QString kTablePattern = QStringLiteral("请求参数</span></h2>(((.|\\n)*?)</table>)");
// (?s) lets the dot match line ends too, so the lazy repeat runs over a single character instead
// of a group; group 1 still spans the table up to and including its closing tag.
const QString kReferencePattern = QStringLiteral("(?s)请求参数</span></h2>((.*?)</table>)");

// About 1 MB of UTF-8: status texts that mix Chinese, ASCII and punctuation.
const QString& mixedText() {
    static const QString text = [] {
        const QString piece =
            QStringLiteral("今天发布了新的接口 API v2, see https://example.test/a?b=1 ");
        // A piece is 67 bytes in UTF-8, so the loop stops after 14,923 pieces, at 999,841 bytes.
        QString s;
        while (s.toUtf8().size() < 1'000'000 - 200) s += piece;
        return s;
    }();
    return text;
}

// Page sizes in characters; the table is a quarter of the page.
const DocPage::Page& page(qsizetype chars) {
    // std::map does not move its entries, so a reference returned earlier stays valid when another
    // size is added.
    static std::map<qsizetype, DocPage::Page> pages;
    auto it = pages.find(chars);
    if (it == pages.end()) it = pages.emplace(chars, DocPage::make(chars, chars / 4)).first;
    return it->second;
}

void BM_UTF8Encode(benchmark::State& state) {
    const QString& text = mixedText();
    const qsizetype utf8Bytes = text.toUtf8().size();
    for (auto _ : state) benchmark::DoNotOptimize(Module_utf8::UTF8Encode(text));
    state.SetBytesProcessed(state.iterations() * utf8Bytes);
    state.counters["input_chars"] = static_cast<double>(text.size());
}

void BM_UTF8Decode(benchmark::State& state) {
    const QString& text = mixedText();
    const QString encoded = Module_utf8::UTF8Encode(text);
    const qsizetype utf8Bytes = text.toUtf8().size();
    // Checked once, outside the timing; an error set here keeps the loop below from running.
    if (Module_utf8::UTF8Decode(encoded) != text) state.SkipWithError("round trip failed");
    for (auto _ : state) benchmark::DoNotOptimize(Module_utf8::UTF8Decode(encoded));
    // Bytes of the plain text, not of the encoded input, so both directions report their rate in
    // the same unit.
    state.SetBytesProcessed(state.iterations() * utf8Bytes);
    state.counters["input_chars"] = static_cast<double>(encoded.size());
}

void checkTable(benchmark::State& state, const QString& table, const DocPage::Page& p) {
    if (table.size() != p.table.size()) state.SkipWithError("wrong table");
}

// What the documentation view calls, as it calls it.
void BM_TableExtract(benchmark::State& state) {
    const DocPage::Page& p = page(state.range(0));
    for (auto _ : state) {
        const QString table = Module_func::RegexExtract(p.html, kTablePattern, "0", false, false);
        checkTable(state, table, p);
    }
    state.SetItemsProcessed(state.iterations() * p.html.size());
}

// The same with the JIT stack freed before each call, as for a first page.
void BM_TableExtractFreshStack(benchmark::State& state) {
    const DocPage::Page& p = page(state.range(0));
    for (auto _ : state) {
        // Freeing is not timed, but whatever the next call does to get a stack again is.
        state.PauseTiming();
        Module_func::releaseJitStacks();
        state.ResumeTiming();
        const QString table = Module_func::RegexExtract(p.html, kTablePattern, "0", false, false);
        checkTable(state, table, p);
    }
    state.SetItemsProcessed(state.iterations() * p.html.size());
}

// Reference: one plain PCRE2 JIT search with a single-character lazy repeat,
// compiled once, no group copied out.
void BM_PlainPcre2JitReference(benchmark::State& state) {
    const DocPage::Page& p = page(state.range(0));
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kReferencePattern.utf16()),
                      kReferencePattern.size(), PCRE2_UTF | PCRE2_CASELESS, &error, &offset, cc);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    // The JIT counts a step a character here: the default limit stops 10 million in.
    pcre2_match_context* mc = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(mc, UINT32_MAX);
    for (auto _ : state) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(p.html.utf16()),
                                   p.html.size(), 0, 0, md, mc);
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        // ov[2] and ov[3] bound group 1 in 16-bit units, the unit of QString::size(); a failed
        // search gives a negative rc.
        if (rc < 2 || qsizetype(ov[3] - ov[2]) != p.table.size()) state.SkipWithError("no match");
    }
    state.SetItemsProcessed(state.iterations() * p.html.size());
    pcre2_match_context_free(mc);
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    pcre2_compile_context_free(cc);
}

// At 50 million characters the table is 12.5 million long, past the default match limit that the
// plain search raises.
constexpr int64_t kPageSizes[] = {1'000'000, 20'000'000, 50'000'000};

void pageSizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : kPageSizes) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_UTF8Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UTF8Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPcre2JitReference)->Apply(pageSizes);
BENCHMARK(BM_TableExtract)->Apply(pageSizes);
BENCHMARK(BM_TableExtractFreshStack)->Apply(pageSizes);
