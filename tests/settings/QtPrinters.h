/*
 * Prints QString and QByteArray in double quotes, with line ends and bytes outside printable ASCII
 * escaped so that encodings can be told apart.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <ostream>

// Readable failure messages for Qt strings (found by GoogleTest through ADL).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        // Where char is signed, 0xE4 is negative and would print as FFFFFFE4 instead of E4.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            *os << "\\r";
        } else if (c == '\n') {
            *os << "\\n";
        } else if (u >= 0x20 && u < 0x7F && c != '\\') {
            *os << c;
        } else {
            // Holds a backslash, an x, two hex digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            *os << hex;
        }
    }
    *os << '"';
}
