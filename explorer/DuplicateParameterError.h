#pragma once

#include <QString>
#include <stdexcept>

// Two parameter rows carry the same name; the dictionary cannot hold both, so
// nothing is sent. message() is for a person and names the parameter.
class DuplicateParameterError : public std::runtime_error {
public:
    explicit DuplicateParameterError(const QString& name)
        : std::runtime_error(messageFor(name).toStdString()), m_name(name) {}
    QString name() const { return m_name; }
    QString message() const { return messageFor(m_name); }

private:
    static QString messageFor(const QString& name) {
        return name.isEmpty() ? QStringLiteral("参数名重复：有两个参数名为空")
                              : QStringLiteral("参数名重复：%1").arg(name);
    }

    QString m_name;
};
