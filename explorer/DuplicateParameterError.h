#pragma once

#include "text/UserError.h"

// Two parameter rows carry the same name; the dictionary cannot hold both, so
// nothing is sent. message() names the parameter.
class DuplicateParameterError : public UserError {
public:
    explicit DuplicateParameterError(const QString& name)
        : UserError(messageFor(name)), m_name(name) {}
    QString name() const { return m_name; }

private:
    static QString messageFor(const QString& name) {
        return name.isEmpty() ? QStringLiteral("参数名重复：有两个参数名为空")
                              : QStringLiteral("参数名重复：%1").arg(name);
    }

    QString m_name;
};
