#include "app/BrowserControlDocument.h"

#include <cstring>

qint64 BrowserControlDocument::size() const {
    if (m_size >= 0) return m_size;
    // What the encoder writes: one byte below U+0080, two below U+0800, three
    // above (a lone surrogate too, as U+FFFD), and a pair four. Counted without
    // branches, so the compiler can do many units at a time: the engine waits
    // for this before the first byte.
    const qsizetype n = m_text.size();
    const char16_t* text = reinterpret_cast<const char16_t*>(m_text.constData());
    qint64 bytes = m_head.size() + m_tail.size() + n;
    for (qsizetype i = 0; i < n; ++i) bytes += (text[i] >= 0x80) + (text[i] >= 0x800);
    // A high surrogate followed by a low one: 3 + 3 counted, 4 written.
    qint64 pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        pairs += ((text[i] & 0xFC00) == 0xD800) & ((text[i + 1] & 0xFC00) == 0xDC00);
    m_size = bytes - 2 * pairs;
    return m_size;
}

void BrowserControlDocument::release() {
    if (m_released.exchange(true)) return;
    emit readyRead();
}

qint64 BrowserControlDocument::readData(char* data, qint64 max) {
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
    qsizetype units = qMin<qsizetype>((max - done) / 3, left);
    if (units > 0 && units < left && m_text.at(m_at + units - 1).isHighSurrogate()) --units;
    if (units == 0) {
        units = (left > 1 && m_text.at(m_at).isHighSurrogate()) ? 2 : 1;
        m_spill = m_encoder.encode(QStringView(m_text).mid(m_at, units));
        m_at += units;
        return done;
    }
    char* end = m_encoder.appendToBuffer(data + done, QStringView(m_text).mid(m_at, units));
    m_at += units;
    return end - data;
}
