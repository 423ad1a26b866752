#pragma once

#include <QList>
#include <QString>

// What a text box shows of a text too big or too long-lined for Qt's text
// layout to keep the window responsive. Layout time grows with a line's
// length (with the square of it when wrapped), and a single-line box lays out
// and paints its whole text on every repaint; so a box shows such a text as a
// stated first part, with long lines cut into segments, and keeps the whole
// text itself. No widgets here.
namespace ShownText {

struct Limits {
    qsizetype wholeChars;   // a text up to this size with no longer line is shown as it is
    qsizetype longestLine;  // ... and with no line longer than this
    qsizetype shownChars;   // at most this much of a larger text is shown
    qsizetype segment;      // a longer line is shown in segments of this many characters
};

// Multi-line result boxes: about 30 ms to set and lay out at the first limit.
inline constexpr Limits ResultBox{1'000'000, 10'000, 1'000'000, 2'000};
// Single-line boxes lay out all they hold: a repaint takes about 5 ms at the
// first limit. A text past it shows its first 1,000 characters: more than
// the box has room for, and few enough that loading their glyphs (a Chinese
// text may hold a thousand different ones) stays quick.
inline constexpr Limits LineBox{32'767, 32'767, 1'000, 1'000};

struct Shape {
    bool whole = true;         // shown exactly as it is; the rest is empty then
    qsizetype shownChars = 0;  // characters of the text that are shown
    bool linesCut = false;     // a line was shown in segments
    // The shown part, line by line: block i holds the text from blockStart[i]
    // to the next block's start (less the line end, where it has one).
    QStringList blocks;
    QList<qsizetype> blockStart;
    // For the user, in Chinese: what is shown of how much; short lines
    // separated by "\n", so that a box without wrapping shows it all.
    QString note;
};

// forLines: cut into lines (a multi-line box); otherwise one line, no cutting.
Shape of(const QString& text, const Limits& limits, bool forLines = true);

}  // namespace ShownText
