/*
 * Decides whether a text can be shown as it is and, if not, cuts its first part into blocks and
 * records where each begins in the text. The limits come from the caller. The note is written
 * last, since it reports the shown length and whether a line was cut.
 */
#include "app/ShownText.h"

#include <QLocale>
#include <algorithm>

namespace ShownText {

namespace {

QString number(qsizetype n) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(qlonglong(n));
}

bool fitsWhole(QStringView text, const Limits& limits, bool forLines) {
    if (text.size() > limits.wholeChars) return false;
    if (!forLines) return true;
    qsizetype lineStart = 0;
    // Runs one step past the end, so that a last line without a line end is measured too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n') {
            if (i - lineStart > limits.longestLine) return false;
            lineStart = i + 1;
        }
    }
    return true;
}

QString noteFor(const QString& text, const Shape& shape, const Limits& limits) {
    QString note = QStringLiteral("【共 %1 个字符").arg(number(text.size()));
    // A single line of 12,000 characters under the ResultBox limits is shown in full, in six
    // segments, so both this note and the one on cut lines are needed.
    if (shape.shownChars < text.size())
        note += QStringLiteral("，这里只显示前 %1 个字符。\n").arg(number(shape.shownChars));
    else
        note += QStringLiteral("，已全部显示。\n");
    if (shape.linesCut)
        note += QStringLiteral("超过 %1 个字符的行分段显示，原文在分段处没有换行。\n")
                    .arg(number(limits.segment));
    note += QStringLiteral("完整的内容可用右键菜单中的“复制全文”或“将全文保存到文件…”取得。】");
    return note;
}

}  // namespace

Shape of(const QString& text, const Limits& limits, bool forLines) {
    Shape shape;
    if (fitsWhole(text, limits, forLines)) return shape;
    shape.whole = false;
    shape.shownChars = std::min(text.size(), limits.shownChars);
    // A surrogate pair is not cut in two.
    if (shape.shownChars > 0 && shape.shownChars < text.size() &&
        text[shape.shownChars - 1].isHighSurrogate())
        --shape.shownChars;
    const QStringView shown = QStringView(text).left(shape.shownChars);
    if (!forLines) {
        shape.blocks = {shown.toString()};
        shape.blockStart = {0};
    } else {
        // A text ending in a line end gets one more round, which adds the empty last line.
        qsizetype start = 0;
        while (start <= shown.size()) {
            qsizetype end = shown.indexOf(u'\n', start);
            if (end < 0) end = shown.size();
            // The line [start, end), in segments.
            qsizetype from = start;
            // Runs at least once, so an empty line still gets its block. A line of 4,500 with
            // segments of 2,000 gives blocks starting at 0, 2,000 and 4,000 from its start.
            do {
                qsizetype to = std::min(end, from + limits.segment);
                // A surrogate pair on the boundary moves to the next segment. The segment limit
                // must be at least 2, or from could stand still.
                if (to < end && shown[to - 1].isHighSurrogate()) --to;
                shape.blocks.append(shown.mid(from, to - from).toString());
                shape.blockStart.append(from);
                shape.linesCut |= to < end;
                from = to;
            } while (from < end);
            if (end == shown.size()) break;
            start = end + 1;
        }
    }
    shape.note = noteFor(text, shape, limits);
    return shape;
}

}  // namespace ShownText
