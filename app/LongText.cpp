/*
 * Keeps one string beside a sorted index of line starts, so that a line can be looked up without
 * scanning the text. replace records an undo step and then calls apply; undo and redo call apply
 * with a recorded step's strings, in opposite roles. apply patches the text and the index
 * together, so the two have to be changed nowhere else but in reset, which takes a new text and
 * drops the history. Positions are UTF-16 indexes throughout.
 */
#include "app/LongText.h"

#include <algorithm>

namespace {

// The CR of a CRLF does not end a line, its LF does: in "a\r\nb" only index 2 counts, so the next
// line starts at 3.
bool endsLineAt(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c == u'\n' || c == 0x2028 || c == 0x2029) return true;
    return c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n');
}

// Looks at a single UTF-16 unit, so either half of a surrogate pair counts as a separator.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

QList<qsizetype> LongText::lineStartsOf(QStringView text) {
    QList<qsizetype> starts{0};
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        // Most characters are none of the five: one comparison for them.
        if (c > u'\r' && c < 0x2028) continue;
        if (endsLineAt(text, i)) starts.append(i + 1);
    }
    return starts;
}

void LongText::reset(const QString& text) { reset(text, lineStartsOf(text)); }

// starts is taken unchecked and must belong to this very text. The steps are dropped because their
// positions refer to the old one.
void LongText::reset(const QString& text, QList<qsizetype> starts) {
    m_text = text;
    m_starts = std::move(starts);
    m_steps.clear();
    m_done = 0;
    measureLongest();
}

void LongText::measureLongest() {
    m_longest = 0;
    for (qsizetype line = 0; line < m_starts.size(); ++line)
        m_longest = std::max(m_longest, lineLength(line));
}

// For "a\r\nb" the next start is 3: the end steps back to the LF at 2, then to the CR at 1. The
// check against the line's start keeps a leading LF from reading index -1.
qsizetype LongText::lineEnd(qsizetype line) const {
    if (line + 1 >= m_starts.size()) return m_text.size();
    qsizetype end = m_starts.at(line + 1) - 1;
    if (m_text[end] == u'\n' && end > m_starts.at(line) && m_text[end - 1] == u'\r') --end;
    return end;
}

qsizetype LongText::lineOf(qsizetype position) const {
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), position);
    return std::max<qsizetype>(0, (it - m_starts.cbegin()) - 1);
}

qsizetype LongText::snapped(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (position > 0 && position < m_text.size()) {
        const QChar before = m_text[position - 1], at = m_text[position];
        if ((before.isHighSurrogate() && at.isLowSurrogate()) || (before == u'\r' && at == u'\n'))
            --position;
    }
    return position;
}

qsizetype LongText::nextPosition(qsizetype position) const {
    if (position >= m_text.size()) return m_text.size();
    const qsizetype next = position + 1;
    if (next < m_text.size()) {
        const QChar here = m_text[position], after = m_text[next];
        if ((here.isHighSurrogate() && after.isLowSurrogate()) || (here == u'\r' && after == u'\n'))
            return next + 1;
    }
    return next;
}

qsizetype LongText::previousPosition(qsizetype position) const {
    if (position <= 0) return 0;
    // In "a\r\nb", 3 becomes 2, which lies inside the CRLF, and snapped takes it on to 1.
    return snapped(position - 1);
}

// Leaves the current word, then the separators after it: in "foo, bar" 0 goes to 5.
qsizetype LongText::nextWord(qsizetype position) const {
    const qsizetype n = m_text.size();
    while (position < n && isWordCharacter(m_text[position])) ++position;
    while (position < n && !isWordCharacter(m_text[position])) ++position;
    return snapped(position);
}

qsizetype LongText::previousWord(qsizetype position) const {
    while (position > 0 && !isWordCharacter(m_text[position - 1])) --position;
    while (position > 0 && isWordCharacter(m_text[position - 1])) --position;
    return snapped(position);
}

// Inserting "\n" at 1 in "ab\ncd" turns the starts {0, 3} into {0, 2, 4}: the scan finds 2, and
// the old 3 is kept, moved by delta.
void LongText::apply(qsizetype at, qsizetype length, const QString& inserted) {
    if (at == 0 && length == m_text.size())
        m_text = inserted;
    else
        m_text.replace(at, length, inserted);
    // Whether a position starts a line depends on the two characters before
    // it and the one at it: only starts in [at, at + inserted + 2) can change.
    const qsizetype delta = inserted.size() - length;
    // A start can equal the text's size, after a final line end, hence the + 1.
    const qsizetype scanEnd = std::min(at + inserted.size() + 2, m_text.size() + 1);
    const auto firstChanged =
        std::lower_bound(m_starts.begin(), m_starts.end(), std::max<qsizetype>(at, 1));
    const auto firstKept = std::lower_bound(firstChanged, m_starts.end(), at + length + 2);
    QList<qsizetype> fresh;
    // Start 0 is left out of the scan: it stays in the index even for an empty text, and s - 1
    // needs a character to look at.
    for (qsizetype s = std::max<qsizetype>(at, 1); s < scanEnd; ++s)
        if (endsLineAt(m_text, s - 1)) fresh.append(s);
    const qsizetype keptFrom = firstKept - m_starts.begin();
    const qsizetype changedFrom = firstChanged - m_starts.begin();
    // Copied out first, because the resize below cuts these starts off.
    QList<qsizetype> tail(m_starts.begin() + keptFrom, m_starts.end());
    for (qsizetype& s : tail) s += delta;
    m_starts.resize(changedFrom);
    m_starts.append(fresh);
    m_starts.append(tail);
    // The longest line can only be found again by looking; cheap beside the edit.
    if (m_starts.size() < 100'000 || inserted.size() > 1000)
        measureLongest();
    else
        m_longest = std::max(m_longest, lineLength(lineOf(at)));
}

qsizetype LongText::replace(qsizetype from, qsizetype length, const QString& inserted,
                            bool typing) {
    // from is clamped first, since it bounds the length that can follow it.
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - from);
    if (length == 0 && inserted.isEmpty()) return from;
    const QString removed =
        (from == 0 && length == m_text.size()) ? m_text : m_text.mid(from, length);
    // A new edit drops the undone steps, so they can no longer be redone. An edit that changes
    // nothing has returned above and keeps them.
    m_steps.resize(m_done);
    Step* last = m_done > 0 ? &m_steps[m_done - 1] : nullptr;
    // "a" typed at 5 and "b" at 6 become one step, as 5 + 1 == 6. A character typed over a
    // selection has removed text, so the next one starts a new step.
    if (typing && length == 0 && last && last->typing && last->removed.isEmpty() &&
        last->at + last->inserted.size() == from) {
        last->inserted += inserted;
    } else {
        m_steps.append({from, removed, inserted, typing});
        ++m_done;
    }
    apply(from, length, inserted);
    return from + inserted.size();
}

std::pair<qsizetype, qsizetype> LongText::undo() {
    if (!canUndo()) return {-1, -1};
    // apply leaves m_steps alone, so this reference stays valid through the call.
    const Step& step = m_steps.at(--m_done);
    apply(step.at, step.inserted.size(), step.removed);
    return {step.at, step.at + step.removed.size()};
}

std::pair<qsizetype, qsizetype> LongText::redo() {
    if (!canRedo()) return {-1, -1};
    const Step& step = m_steps.at(m_done++);
    apply(step.at, step.removed.size(), step.inserted);
    return {step.at, step.at + step.inserted.size()};
}

qsizetype LongText::find(const QString& needle, qsizetype from, bool forward) const {
    if (needle.isEmpty() || m_text.isEmpty()) return -1;
    constexpr auto cs = Qt::CaseInsensitive;
    if (forward) {
        qsizetype at = m_text.indexOf(needle, from, cs);
        if (at < 0) at = m_text.indexOf(needle, 0, cs);
        return at;
    }
    // A backward match must start before from, so repeating the search from a match's start moves
    // on. With from at 0 only the wrapped search is left.
    qsizetype at = from > 0 ? m_text.lastIndexOf(needle, from - 1, cs) : -1;
    if (at < 0) at = m_text.lastIndexOf(needle, -1, cs);
    return at;
}
