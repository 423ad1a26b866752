#pragma once

#include <QList>
#include <QString>

// The whole text of a box, exactly as given, with where its lines start and
// an undo history. Lines end at LF, CR, CRLF, U+2028 and U+2029; every
// character stays as it is, the line ends included. No widgets here, and
// nothing that grows with the text beyond the line index.
class LongText {
public:
    // Line starts of text: 0, then the position after each line end.
    static QList<qsizetype> lineStartsOf(QStringView text);

    // Replaces everything; forgets the undo history. starts: lineStartsOf(text),
    // when already computed (say, on another thread).
    void reset(const QString& text);
    void reset(const QString& text, QList<qsizetype> starts);

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    qsizetype lineCount() const { return m_starts.size(); }
    qsizetype lineStart(qsizetype line) const { return m_starts.at(line); }
    // Where the line's characters end, before its line end.
    qsizetype lineEnd(qsizetype line) const;
    qsizetype lineLength(qsizetype line) const { return lineEnd(line) - lineStart(line); }
    qsizetype lineOf(qsizetype position) const;
    qsizetype longestLine() const { return m_longest; }

    // The nearest position at or before `position` that is not inside a
    // surrogate pair or a CRLF.
    qsizetype snapped(qsizetype position) const;
    qsizetype nextPosition(qsizetype position) const;
    qsizetype previousPosition(qsizetype position) const;
    qsizetype nextWord(qsizetype position) const;
    qsizetype previousWord(qsizetype position) const;

    // Replaces [from, from + length) with `inserted`, as one undo step;
    // consecutive typing merges into one. Returns where the cursor goes.
    qsizetype replace(qsizetype from, qsizetype length, const QString& inserted,
                      bool typing = false);
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // Both return the changed range's start and end after the step, or {-1, -1}.
    std::pair<qsizetype, qsizetype> undo();
    std::pair<qsizetype, qsizetype> redo();

    // The next match at or after `from` (forward) or before `from`
    // (backward), wrapping around the end; -1 when there is none.
    qsizetype find(const QString& needle, qsizetype from, bool forward) const;

private:
    struct Step {
        qsizetype at;
        QString removed;
        QString inserted;
        bool typing;
    };
    void apply(qsizetype at, qsizetype length, const QString& inserted);
    void measureLongest();

    QString m_text;
    QList<qsizetype> m_starts{0};
    qsizetype m_longest = 0;
    QList<Step> m_steps;
    qsizetype m_done = 0;  // steps [0, m_done) are applied
};
