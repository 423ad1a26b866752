#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>

struct pcre2_real_code_16;

namespace Module_func {

// One compiled pattern (UTF, caseless, newline LF, JIT when available) and the
// match loop over a text. Throws PatternError whenever PCRE2 gives up, so a
// failure can never pass for "no match".
class PcrePattern {
public:
    // One match: group(0) is the whole match, group(k) PCRE2 group k; a group
    // that took no part is a null view.
    class Match {
    public:
        Match(const QString& text, const std::size_t* ovector, int pairs)
            : m_text(text), m_ovector(ovector), m_pairs(pairs) {}
        QStringView group(int k) const;
        qsizetype start() const { return static_cast<qsizetype>(m_ovector[0]); }
        qsizetype end() const { return static_cast<qsizetype>(m_ovector[1]); }

    private:
        const QString& m_text;
        const std::size_t* m_ovector;
        int m_pairs;
    };

    explicit PcrePattern(const QString& pattern);
    ~PcrePattern();
    PcrePattern(const PcrePattern&) = delete;
    PcrePattern& operator=(const PcrePattern&) = delete;

    // Number of parenthesised capture groups.
    int captureCount() const { return m_captureCount; }

    // Calls onMatch for each match from left to right (only the first unless
    // global). After an empty match the search goes on one character later.
    void forEachMatch(const QString& text, bool global,
                      const std::function<void(const Match&)>& onMatch) const;

private:
    pcre2_real_code_16* m_code = nullptr;
    int m_captureCount = 0;
};

// Frees the JIT stack kept for the calling thread (the next long match
// allocates afresh).
void releaseJitStacks();

}  // namespace Module_func
