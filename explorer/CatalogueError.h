#pragma once

#include <QString>
#include <stdexcept>

// The catalogue could not be used: a file that exists but cannot be read, or a
// line with fewer than five fields. message() is for a person and names the
// file or the line.
class CatalogueError : public std::runtime_error {
public:
    explicit CatalogueError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
