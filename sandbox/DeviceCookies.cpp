/*
 * Makes and checks cookie values of the form nonce, dot, MAC in hex. The key is drawn once in the
 * constructor and never leaves the object, so a value verifies only against the object that issued
 * it, and a restart voids earlier cookies. fromHeader cuts the value out of a Cookie header;
 * verify then recomputes the MAC from the nonce it carries.
 */
#include "sandbox/DeviceCookies.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>

#include "sandbox/RandomText.h"

DeviceCookies::DeviceCookies() : m_key(RandomText::alphanumeric(43)) {}

std::string DeviceCookies::mac(const std::string& account, const std::string& nonce) const {
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, QByteArray::fromStdString(m_key));
    code.addData(QByteArray::fromStdString(nonce));
    code.addData("\n", 1);
    code.addData(QByteArray::fromStdString(account));
    return code.result().toHex().toStdString();
}

std::string DeviceCookies::issue(const std::string& account) const {
    const std::string nonce = RandomText::alphanumeric(kNonceLength);
    return nonce + "." + mac(account, nonce);
}

std::optional<std::string> DeviceCookies::verify(const std::string& value,
                                                 const std::string& account) const {
    const size_t dot = value.find('.');
    // With no dot, find gives npos, which fails this test too, so both substr calls below stay in
    // range.
    if (dot != size_t(kNonceLength)) return std::nullopt;
    const std::string nonce = value.substr(0, dot);
    if (!RandomText::sameSecret(value.substr(dot + 1), mac(account, nonce))) return std::nullopt;
    return nonce;
}

std::optional<std::string> DeviceCookies::fromHeader(const std::string& cookieHeader) {
    const std::string wanted = std::string(kName) + "=";
    size_t at = 0;
    while (at < cookieHeader.size()) {
        while (at < cookieHeader.size() && (cookieHeader[at] == ' ' || cookieHeader[at] == ';'))
            ++at;
        const size_t end = std::min(cookieHeader.find(';', at), cookieHeader.size());
        // A header ending in "; " leaves at equal to the size, which compare accepts and finds
        // unequal. The "=" in wanted keeps longer cookie names from matching.
        if (cookieHeader.compare(at, wanted.size(), wanted) == 0)
            return cookieHeader.substr(at + wanted.size(), end - at - wanted.size());
        at = end;
    }
    return std::nullopt;
}

std::string DeviceCookies::setCookie(const std::string& account) const {
    return std::string(kName) + "=" + issue(account) +
           "; Path=/oauth2/; Max-Age=" + std::to_string(kLifetimeSeconds) +
           "; HttpOnly; SameSite=Lax";
}
