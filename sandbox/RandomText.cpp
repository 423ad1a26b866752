/*
 * Makes random letter-and-digit strings from the system's generator, and compares two secrets
 * without stopping at the first difference.
 */
#include "sandbox/RandomText.h"

#include <QRandomGenerator>

namespace RandomText {

std::string alphanumeric(int length) {
    static constexpr char kAlphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Leaves out the terminating zero, so that it is never drawn.
    constexpr quint32 kSize = sizeof(kAlphabet) - 1;
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out.push_back(kAlphabet[QRandomGenerator::system()->bounded(kSize)]);
    return out;
}

bool sameSecret(const std::string& a, const std::string& b) {
    // Unequal lengths count as a difference from the start; otherwise a missing byte, read as 0,
    // would equal a real zero byte.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

}  // namespace RandomText
