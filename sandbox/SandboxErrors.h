#pragma once

#include <stdexcept>
#include <string>

// The configuration file is missing, unreadable or lacks a key.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A form-encoded query or body that cannot be read (bytes that are not UTF-8).
class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A multipart/form-data body that cannot be read: no boundary, truncated,
// a part without a name, more parts or header bytes than allowed.
class MultipartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer of the platform that refuses a request: HTTP status, the
// platform's error word and number, and a sentence for a person (Chinese).
class ApiError : public std::runtime_error {
public:
    ApiError(int httpStatus, std::string error, int errorCode, std::string description)
        : std::runtime_error(description),
          m_httpStatus(httpStatus),
          m_error(std::move(error)),
          m_errorCode(errorCode),
          m_description(std::move(description)) {}

    int httpStatus() const { return m_httpStatus; }
    const std::string& error() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    const std::string& description() const { return m_description; }

private:
    int m_httpStatus;
    std::string m_error;
    int m_errorCode;
    std::string m_description;
};

// The server could not take its port (most often: it is in use).
class ListenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's database could not be opened or used.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
