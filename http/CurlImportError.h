#pragma once

#include <QString>
#include <stdexcept>

// A curl command that cannot be read into a row: message() is for a person
// (in Chinese) and names the option or word at fault.
class CurlImportError : public std::runtime_error {
public:
    explicit CurlImportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
