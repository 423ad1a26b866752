#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringEncoder>
#include <atomic>

// A document served to a view: head, then text as UTF-8, then tail, encoded as
// it is read, so that the view starts on the first bytes at once. The engine reads
// it on a thread of its own; the texts are copies that share their data, and
// nothing else touches them.
//
// It can hold back all but its first bytes until released: a view that has
// the rest of a long document at hand keeps parsing and paints nothing for
// a while; one that runs out of bytes paints what it has.
class BrowserControlDocument : public QIODevice {
public:
    BrowserControlDocument(QByteArray head, QString text, QByteArray tail, QObject* parent)
        : QIODevice(parent),
          m_head(std::move(head)),
          m_text(std::move(text)),
          m_tail(std::move(tail)) {}

    // Read from the start to the end only; the engine asks for the size first
    // (and sends it as the answer's length), on its own thread.
    qint64 size() const override;
    bool atEnd() const override { return m_part == Part::Done; }

    // Before the first read: reads stop after this many bytes (they give 0,
    // and atEnd() stays false) until release().
    void holdAfter(qint64 bytes) { m_holdAt = bytes; }
    // From any thread, any number of times: the rest may be read now.
    void release();

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Part { Head, Text, Tail, Done };

    // Up to max bytes of what is left, held or not.
    qint64 readPieces(char* data, qint64 max);

    // As much of the text as surely fits (three bytes a code unit at most),
    // never half a surrogate pair; less room than one character takes goes
    // through m_spill. Returns the new count of bytes done.
    qint64 encodeText(char* data, qint64 done, qint64 max);
    void next() {
        m_part = Part(int(m_part) + 1);
        m_at = 0;
    }

    QByteArray m_head;
    QString m_text;
    QByteArray m_tail;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray m_spill;
    Part m_part = Part::Head;
    qsizetype m_at = 0;
    mutable qint64 m_size = -1;
    qint64 m_holdAt = -1;
    qint64 m_read = 0;
    std::atomic<bool> m_released{false};
};
