// rewriteAnyCharRuns must not change what a pattern matches: the pattern as
// written and its rewrite are compiled with the options the program uses and
// matched (interpreter) on the same subject; every group must come out the
// same. Input: pattern tokens, a byte 0xEF, subject tokens (see FuzzInput).
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "text/PatternRewrite.h"

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

// As PcrePattern compiles: UTF, caseless, newline LF.
Code compile(const QString& pattern) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()),
                                     static_cast<PCRE2_SIZE>(pattern.size()),
                                     PCRE2_UTF | PCRE2_CASELESS, &error, &offset, context);
    pcre2_compile_context_free(context);
    return Code(code);
}

uint32_t groups(const pcre2_code* code) {
    uint32_t count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

// Offsets of every group, "-" for an unset one; empty when the engine gave up.
std::string matchText(const pcre2_code* code, const QString& subject, bool* gaveUp) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, 200000);
    pcre2_set_depth_limit(context, 20000);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                               static_cast<PCRE2_SIZE>(subject.size()), 0, 0, data, context);
    std::string out;
    *gaveUp = rc < 0 && rc != PCRE2_ERROR_NOMATCH;
    if (rc >= 0) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        const uint32_t pairs = pcre2_get_ovector_count(data);
        for (uint32_t k = 0; k < pairs; ++k) {
            if (ov[2 * k] == PCRE2_UNSET)
                out += "- ";
            else
                out += std::to_string(ov[2 * k]) + "," + std::to_string(ov[2 * k + 1]) + " ";
        }
    } else if (rc == PCRE2_ERROR_NOMATCH) {
        out = "no match";
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0xEF, size));
    const size_t patternSize = split ? static_cast<size_t>(split - data) : size;
    const QString pattern = FuzzInput::tokens(
        data, patternSize,
        {u"(.|\\n)*", u"(.|\\n)*?", u"(.|\\n)*+",  u"(",     u")",      u"(?:",     u"a",
         u"b",        u"\n",        u"\\n",        u".",     u"|",      u"*",       u"+",
         u"?",        u"{1,2}",     u"[",          u"]",     u"^",      u"-",       u"\\",
         u"\\Q",      u"\\E",       u"[[:alpha:]", u":]",    u"$",      u"\\1",     u"\\2",
         u"(?=",      u"(?!",       u"(?<=",       u"x",     u"\\s",    u"\\S",     u"(?s)",
         u"(?x)",     u"#",         u"(?|",        u"(?<n>", u"\\k<n>", u"\\g{-1}", u"\\c"});
    const QString subject =
        split ? FuzzInput::tokens(split + 1, size - patternSize - 1,
                                  {u"a", u"b", u"x", u"\n", u"\r", u" ", u"A", u"(", u")", u"[",
                                   u".", u"|", u"*", u"\u00E9", u"\\"})
              : QString();
    if (subject.size() > 400) return 0;

    // rewrite-c-escape: "\\c" takes the next character, even "(", as its operand.
    if (FuzzCheck::known("rewrite-c-escape") && pattern.contains(QStringLiteral("\\c"))) return 0;
    // rewrite-posix-class: a class such as [[:alpha:]...] is taken to end at the "]" of
    // "[:alpha:]".
    if (FuzzCheck::known("rewrite-posix-class") && pattern.contains(QStringLiteral("[:"))) return 0;
    const QString rewritten = Module_func::rewriteAnyCharRuns(pattern);
    if (rewritten == pattern) return 0;
    const Code written = compile(pattern);
    if (!written) return 0;  // nothing to compare with
    const Code changed = compile(rewritten);
    if (!changed) return 0;  // the program falls back to the pattern as written
    const auto what = [&] {
        return "pattern " + FuzzCheck::shown(pattern) + "\nrewritten " +
               FuzzCheck::shown(rewritten) + "\nsubject " + FuzzCheck::shown(subject);
    };
    FUZZ_CHECK(groups(written.get()) == groups(changed.get()), "groups differ\n" + what());

    bool gaveUpWritten = false;
    bool gaveUpChanged = false;
    const std::string a = matchText(written.get(), subject, &gaveUpWritten);
    const std::string b = matchText(changed.get(), subject, &gaveUpChanged);
    if (gaveUpWritten || gaveUpChanged) return 0;
    FUZZ_CHECK(a == b, "as written: " + a + "\nrewritten:  " + b + "\n" + what());
    return 0;
}
