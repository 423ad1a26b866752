/*
 * Turns GB18030 bytes into Qt text through iconv and measures single characters by their first two
 * bytes. Decoding is all or nothing: one invalid or cut-short character means no text. Measuring
 * shares no state with it and does not check validity, so its result is a step width, not proof of
 * a character.
 */
#include "text/Gb18030.h"

#include <iconv.h>

#include <cerrno>

namespace Gb18030 {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

class Converter {
public:
    Converter() : m_cd(iconv_open(kUtf16, "GB18030")) {}
    ~Converter() {
        if (valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

}  // namespace

std::optional<QString> decode(QByteArrayView bytes) {
    // Opened once per thread; each call starts from the initial state.
    thread_local Converter converter;
    if (!converter.valid()) return std::nullopt;
    iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    // Every GB18030 character gives at most one UTF-16 code unit per byte.
    QString result(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* out = reinterpret_cast<char*>(result.data());
    size_t outLeft = static_cast<size_t>(bytes.size()) * 2;
    if (iconv(converter.handle(), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;  // EILSEQ: not GB18030; EINVAL: cut short
    // Null input makes iconv write out whatever it still holds back, so this has to come before
    // the result is measured.
    if (iconv(converter.handle(), nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    // Two two-byte characters reserve 4 units but fill only 2.
    result.truncate((out - reinterpret_cast<char*>(result.data())) / 2);
    return result;
}

qsizetype characterLength(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const qsizetype left = bytes.size() - at;
    if (lead < 0x81 || lead == 0xFF || left < 2) return 1;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    const qsizetype length = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    // The bytes 81 30 at the very end call for 4 but give 2, so stepping by the result never
    // passes the end.
    return qMin(length, left);
}

}  // namespace Gb18030
