#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "params/ParamDict.h"
#include "upload/clsFileUpload.h"

// Readable failure output for Qt texts and bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toPercentEncoding(" !#$&'()*+,/:;=?@[]{}<>|^~`\\").toStdString() << '"';
}

inline ParamDict dictOf(std::initializer_list<std::pair<QString, QString>> entries) {
    ParamDict dict;
    for (const auto& [key, value] : entries)
        if (!dict.add(key, value)) throw std::logic_error("duplicate key in test dictionary");
    return dict;
}

// The 21st at 02:03:45: the boundary is 27 hyphens and 140beb9.
inline clsFileUpload::Clock clockAt(int day, int hour, int minute, int second) {
    return [=] { return QDateTime(QDate(2024, 1, day), QTime(hour, minute, second)); };
}
inline clsFileUpload::Clock exampleClock() { return clockAt(21, 2, 3, 45); }

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
}

// Bytes that a careless parser would trip over: NUL, CR, LF, a fake delimiter, high bytes.
inline QByteArray awkwardBytes() {
    return QByteArray("\x89PNG\r\n\x1a\n\0\xff\xfe--\r\n-----------------------------x\r\n\n\r",
                      49);
}
