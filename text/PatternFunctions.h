#pragma once

#include <QString>
#include <stdexcept>
#include <string>

// Regular-expression helpers over PCRE2: always case-insensitive, "." matches
// CR but not LF, groups numbered by opening parenthesis from 0.
namespace Module_func {

// The engine could not give an answer: bad pattern, an index that names no
// group, a flag list that runs out, or a match limit hit. Never "no match".
class PatternError : public std::runtime_error {
public:
    explicit PatternError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Either one Boolean for every listed group, or a "|"-separated list of flags,
// one per index entry ("true"/"1" read as true, anything else false).
class StripFlags {
public:
    StripFlags(bool all) : m_isText(false), m_all(all) {}
    StripFlags(const QString& list) : m_isText(true), m_all(false), m_text(list) {}
    StripFlags(const char* list) : StripFlags(QString::fromUtf8(list)) {}

    bool isText() const { return m_isText; }
    bool boolValue() const { return m_all; }
    QString text() const { return m_isText ? m_text : (m_all ? QStringLiteral("True") : QStringLiteral("False")); }

private:
    bool m_isText;
    bool m_all;
    QString m_text;
};

// Chosen groups of each match joined by "$$", matches joined by "|".
// Throws PatternError when matching cannot be completed.
QString RegexExtract(const QString& text, const QString& pattern, const QString& indexList,
                     const StripFlags& stripFlags, bool global);

// Every match replaced (case-insensitive, global). Throws PatternError.
QString RegexReplace(const QString& text, const QString& pattern, const QString& replacement);

}  // namespace Module_func
