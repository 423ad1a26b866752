#include "text/PcrePattern.h"
#include "text/PatternRewrite.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "text/PatternError.h"

namespace Module_func {

namespace {

// A lazy group repeated over a span, as in (.|\n)*?, takes about 32 bytes of
// JIT stack per character; PCRE2's own 32 KiB stack serves about a thousand.
// Past that the match runs on a stack that may grow to 1 GiB (some 30 million
// characters). PCRE2 grows it on demand and the system commits its pages only
// as the match reaches them, so a large maximum costs nothing up front.
constexpr std::size_t kStackStart = 32 * 1024;
constexpr std::size_t kStackMax = std::size_t(1) << 30;
// Texts this long start on the large stack at once: a retry would scan the
// text again (for a documentation page, twice the search for the heading).
constexpr qsizetype kShortText = 16 * 1024;
// The large stack is kept between calls, so its touched pages stay warm for
// the next big page; once a short text comes after texts this long, the stack
// is freed and its memory goes back.
constexpr qsizetype kLargeText = 256 * 1024;

// The interpreter (used when JIT is unavailable) needs heap per character;
// bound it so it stops with an error instead of exhausting memory.
constexpr std::uint32_t kHeapLimitKiB = 1024 * 1024;
// Linear patterns take one or two steps a character; the limit grows with the
// text so they finish, and still stops runaway backtracking.
constexpr std::uint64_t kMinMatchLimit = 10'000'000;
constexpr std::uint64_t kStepsPerCharacter = 16;

struct CachedJitStack {
    pcre2_jit_stack* stack = nullptr;
    qsizetype longestText = 0;  // what it has served since it was made
    int runs = 0;               // match runs under way on this thread

    ~CachedJitStack() { release(); }
    pcre2_jit_stack* get(qsizetype textLength) {
        if (!stack) stack = pcre2_jit_stack_create(kStackStart, kStackMax, nullptr);
        longestText = std::max(longestText, textLength);
        return stack;
    }
    void release() {
        if (stack) pcre2_jit_stack_free(stack);
        stack = nullptr;
        longestText = 0;
    }
};

thread_local CachedJitStack t_jitStack;

QString engineMessage(int code) {
    PCRE2_UCHAR16 buffer[256];
    const int len = pcre2_get_error_message(code, buffer, 256);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), len > 0 ? len : 0);
}

[[noreturn]] void throwMatchFailure(int rc) {
    switch (rc) {
        case PCRE2_ERROR_MATCHLIMIT:
            throw PatternError(QStringLiteral("正则表达式匹配超出回溯次数上限，未能完成匹配。"));
        case PCRE2_ERROR_DEPTHLIMIT:
            throw PatternError(QStringLiteral("正则表达式匹配超出嵌套深度上限，未能完成匹配。"));
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_NOMEMORY:
            throw PatternError(QStringLiteral("正则表达式匹配所需内存超出上限，未能完成匹配。"));
        case PCRE2_ERROR_JIT_STACKLIMIT:
            throw PatternError(
                QStringLiteral("正则表达式匹配所需栈空间超出 1 GiB 上限，未能完成匹配。"));
        default:
            throw PatternError(QStringLiteral("正则表达式匹配失败：%1（错误码 %2）")
                                   .arg(engineMessage(rc))
                                   .arg(rc));
    }
}

bool isUtf16Error(int rc) {
    return rc == PCRE2_ERROR_UTF16_ERR1 || rc == PCRE2_ERROR_UTF16_ERR2 ||
           rc == PCRE2_ERROR_UTF16_ERR3;
}

// Same length, lone surrogates replaced by U+FFFD, so offsets stay valid for
// the original text.
QString withoutLoneSurrogates(const QString& text) {
    QString copy(text.size(), Qt::Uninitialized);
    const QChar* in = text.constData();
    QChar* out = copy.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i].isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
            out[i] = in[i];
            out[i + 1] = in[i + 1];
            ++i;
        } else {
            out[i] = in[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : in[i];
        }
    }
    return copy;
}

struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

// One run of matches over one text: match data, limits and the JIT stack,
// which moves to the large one when PCRE2 reports that its own ran out.
class MatchRun {
public:
    MatchRun(const pcre2_code* code, qsizetype textLength)
        : m_code(code),
          m_textLength(textLength),
          m_context(pcre2_match_context_create(nullptr)),
          m_data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!m_context || !m_data)
            throw PatternError(QStringLiteral("正则表达式匹配无法分配内存。"));
        ++t_jitStack.runs;
        const std::uint64_t limit = std::min<std::uint64_t>(
            UINT32_MAX, std::max<std::uint64_t>(kMinMatchLimit, kStepsPerCharacter * textLength));
        pcre2_set_match_limit(m_context.get(), static_cast<std::uint32_t>(limit));
        pcre2_set_depth_limit(m_context.get(), static_cast<std::uint32_t>(limit));
        pcre2_set_heap_limit(m_context.get(), kHeapLimitKiB);
    }

    ~MatchRun() {
        // A run still under way may have the stack assigned: only the last one frees it.
        if (--t_jitStack.runs == 0 && m_textLength < kLargeText &&
            t_jitStack.longestText >= kLargeText)
            t_jitStack.release();
    }

    int match(PCRE2_SPTR subject, PCRE2_SIZE offset, std::uint32_t options) {
        if (!m_largeStack && m_textLength >= kShortText) useLargeStack();
        for (;;) {
            const int rc = pcre2_match(m_code, subject, static_cast<PCRE2_SIZE>(m_textLength),
                                       offset, options, m_data.get(), m_context.get());
            if (rc != PCRE2_ERROR_JIT_STACKLIMIT || m_largeStack) return rc;
            useLargeStack();
        }
    }

    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(m_data.get()); }

private:
    const pcre2_code* m_code;
    qsizetype m_textLength;
    std::unique_ptr<pcre2_match_context, MatchContextFree> m_context;
    std::unique_ptr<pcre2_match_data, MatchDataFree> m_data;
    bool m_largeStack = false;  // false: PCRE2's own 32 KiB stack

    void useLargeStack() {
        pcre2_jit_stack* stack = t_jitStack.get(m_textLength);
        if (!stack) throw PatternError(QStringLiteral("正则表达式匹配无法分配栈空间。"));
        pcre2_jit_stack_assign(m_context.get(), nullptr, stack);
        m_largeStack = true;
    }
};

}  // namespace

QStringView PcrePattern::Match::group(int k) const {
    if (k < 0 || k >= m_pairs || m_ovector[2 * k] == PCRE2_UNSET) return {};
    const auto start = static_cast<qsizetype>(m_ovector[2 * k]);
    const auto end = static_cast<qsizetype>(m_ovector[2 * k + 1]);
    return QStringView(m_text).mid(start, std::max<qsizetype>(0, end - start));
}

namespace {

pcre2_code* compilePattern(const QString& pattern, int& error, PCRE2_SIZE& errorOffset) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) throw PatternError(QStringLiteral("正则表达式无法分配内存。"));
    // Newline is LF whatever the library was built with: "." then matches CR.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()),
                                     static_cast<PCRE2_SIZE>(pattern.size()),
                                     PCRE2_UTF | PCRE2_CASELESS, &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    return code;
}

}  // namespace

PcrePattern::PcrePattern(const QString& written) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    const QString rewritten = rewriteAnyCharRuns(written);
    m_code = compilePattern(rewritten, error, errorOffset);
    // Should the rewrite ever fail to compile, the pattern as written serves,
    // and its own error is the one reported.
    if (!m_code && rewritten != written) m_code = compilePattern(written, error, errorOffset);
    if (!m_code) {
        throw PatternError(QStringLiteral("正则表达式“%1”有误（第 %2 个字符处）：%3")
                               .arg(written)
                               .arg(errorOffset)
                               .arg(engineMessage(error)));
    }
    uint32_t count = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &count);
    m_captureCount = static_cast<int>(count);
    // Without JIT (not built in, or no executable memory) the interpreter serves.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
}

PcrePattern::~PcrePattern() { pcre2_code_free(m_code); }

void PcrePattern::forEachMatch(const QString& text, bool global,
                               const std::function<void(const Match&)>& onMatch) const {
    const qsizetype n = text.size();
    MatchRun run(m_code, n);
    QString cleaned;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());

    PCRE2_SIZE offset = 0;
    std::uint32_t options = 0;
    for (;;) {
        int rc = run.match(subject, offset, options);
        if (isUtf16Error(rc) && cleaned.isNull()) {
            // A QString may hold a lone surrogate, which UTF mode refuses.
            cleaned = withoutLoneSurrogates(text);
            subject = reinterpret_cast<PCRE2_SPTR>(cleaned.utf16());
            rc = run.match(subject, offset, options);
        }
        if (rc == PCRE2_ERROR_NOMATCH) return;
        if (rc < 0) throwMatchFailure(rc);

        const PCRE2_SIZE* ov = run.ovector();
        onMatch(Match(text, ov, rc));
        if (!global) return;

        // Checked once on the first call; checking again per match is quadratic.
        options = PCRE2_NO_UTF_CHECK;
        const PCRE2_SIZE start = ov[0];
        const PCRE2_SIZE end = ov[1];
        if (end > start) {
            offset = end;
            continue;
        }
        // An empty match: go on one character later (a surrogate pair is one).
        if (end >= static_cast<PCRE2_SIZE>(n)) return;
        const bool pair = text[end].isHighSurrogate() && end + 1 < static_cast<PCRE2_SIZE>(n) &&
                          text[end + 1].isLowSurrogate();
        offset = end + (pair ? 2 : 1);
    }
}

void releaseJitStacks() { t_jitStack.release(); }

}  // namespace Module_func
