#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Ways of turning fuzz bytes into program text. The first byte of an input
// chooses: 'w' reads the rest as raw UTF-16 (lone surrogates included), 't'
// maps every byte to one of the target's tokens (a byte 0xF0 + k repeats the
// token of the next byte 2^(k+4) times, so a few bytes can make a long text),
// anything else reads UTF-8.
namespace FuzzInput {

inline QString utf16(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    return text;
}

inline QString tokens(const uint8_t* data, size_t size,
                      std::initializer_list<const char16_t*> alphabet) {
    QString text;
    const auto* words = alphabet.begin();
    for (size_t i = 0; i < size; ++i) text += QString::fromUtf16(words[data[i] % alphabet.size()]);
    return text;
}

inline QString text(const uint8_t* data, size_t size,
                    std::initializer_list<const char16_t*> alphabet) {
    if (size == 0) return {};
    switch (data[0]) {
        case 'w':
            return utf16(data + 1, size - 1);
        case 't':
            return tokens(data + 1, size - 1, alphabet);
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                     static_cast<qsizetype>(size - 1));
    }
}

}  // namespace FuzzInput
