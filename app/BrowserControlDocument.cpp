/*
 * Turns a head, a UTF-16 text and a tail into one forward stream of UTF-8 bytes. readData applies
 * the hold, readPieces walks the parts in order, and encodeText converts the text; their position
 * and spill carry over between reads.
 */
#include "app/BrowserControlDocument.h"

#include <cstring>

// Counted without encoding; the total has to match the bytes readPieces hands out.
qint64 BrowserControlDocument::size() const {
    if (m_size >= 0) return m_size;
    // What the encoder writes: a pair is four bytes, a lone surrogate three (U+FFFD).
    qint64 bytes = m_head.size() + m_tail.size();
    const qsizetype n = m_text.size();
    const QChar* text = m_text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    m_size = bytes;
    return m_size;
}

void BrowserControlDocument::release() {
    // The flag is set before the signal, so a reader answering it is no longer held back.
    if (m_released.exchange(true)) return;
    emit readyRead();
}

qint64 BrowserControlDocument::readData(char* data, qint64 max) {
    // With a hold at 100 and 60 bytes read, a request for 4096 is cut to 40.
    if (m_holdAt >= 0 && !m_released.load()) max = qMin(max, m_holdAt - m_read);
    if (max <= 0) return 0;
    const qint64 n = readPieces(data, max);
    m_read += n;
    return n;
}

qint64 BrowserControlDocument::readPieces(char* data, qint64 max) {
    qint64 done = 0;
    while (done < max && m_part != Part::Done) {
        if (!m_spill.isEmpty()) {
            const qint64 n = qMin<qint64>(max - done, m_spill.size());
            std::memcpy(data + done, m_spill.constData(), size_t(n));
            m_spill.remove(0, n);
            done += n;
        } else if (m_part == Part::Text) {
            done = encodeText(data, done, max);
        } else {
            const QByteArray& bytes = m_part == Part::Head ? m_head : m_tail;
            const qint64 n = qMin<qint64>(max - done, bytes.size() - m_at);
            std::memcpy(data + done, bytes.constData() + m_at, size_t(n));
            done += n;
            m_at += n;
            if (m_at == bytes.size()) next();
        }
    }
    return done;
}

qint64 BrowserControlDocument::encodeText(char* data, qint64 done, qint64 max) {
    const qsizetype left = m_text.size() - m_at;
    if (left == 0) {
        next();
        return done;
    }
    // Room for 10 bytes takes 3 units, or 2 when the third is a high surrogate with more text
    // behind it.
    qsizetype units = qMin<qsizetype>((max - done) / 3, left);
    if (units > 0 && units < left && m_text.at(m_at + units - 1).isHighSurrogate()) --units;
    if (units == 0) {
        // Reached with under 3 bytes of room, or with 3 to 5 before a high surrogate; readPieces
        // then hands out the spill piecemeal.
        units = (left > 1 && m_text.at(m_at).isHighSurrogate()) ? 2 : 1;
        m_spill = m_encoder.encode(QStringView(m_text).mid(m_at, units));
        m_at += units;
        return done;
    }
    char* end = m_encoder.appendToBuffer(data + done, QStringView(m_text).mid(m_at, units));
    m_at += units;
    return end - data;
}
