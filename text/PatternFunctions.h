#pragma once

#include <QString>

#include "text/PatternError.h"

// Regular-expression helpers over PCRE2: always case-insensitive, "." matches
// CR but not LF, groups numbered by opening parenthesis from 0.
namespace Module_func {

// Either one Boolean for every listed group, or a "|"-separated list of flags,
// one per index entry ("true" in any case or a non-zero number read as true,
// anything else false). A text without "|" applies to every group.
class StripFlags {
public:
    StripFlags(bool all) : m_isText(false), m_all(all) {}
    StripFlags(const QString& list) : m_isText(true), m_all(false), m_text(list) {}
    StripFlags(const char* list) : StripFlags(QString::fromUtf8(list)) {}

    bool isText() const { return m_isText; }
    bool boolValue() const { return m_all; }
    QString text() const {
        return m_isText ? m_text : (m_all ? QStringLiteral("True") : QStringLiteral("False"));
    }

private:
    bool m_isText;
    bool m_all;
    QString m_text;
};

// Chosen groups of each match joined by "$$", matches joined by "|".
// indexList holds 0-based group numbers ("0" is the first parenthesised group).
// An empty pattern gives "" at once. The index and flag lists are checked
// before matching, so a bad list throws even when nothing matches.
// Throws PatternError when matching cannot be completed.
QString RegexExtract(const QString& text, const QString& pattern, const QString& indexList,
                     const StripFlags& stripFlags, bool global);

// Every match replaced (case-insensitive, global). In the replacement "$$" is
// "$", "$&" the match and "$1".."$99" PCRE2's groups (1 = first parenthesised
// group); any other "$" is literal. After an empty match the search goes on one
// character later. Throws PatternError.
QString RegexReplace(const QString& text, const QString& pattern, const QString& replacement);

}  // namespace Module_func
