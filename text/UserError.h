#pragma once

#include <QString>
#include <stdexcept>

// The base of every error the user is shown: message() is for a person (in
// Chinese), names what failed and carries no secret; what() holds the same
// text in UTF-8. Only the window turns one into a message box.
class UserError : public std::runtime_error {
public:
    // failedAction: what could not be done, said before the message
    // ("无法完成文本匹配"); empty when there is nothing more to say than that
    // the action did not complete.
    explicit UserError(const QString& message, const QString& failedAction = {})
        : std::runtime_error(message.toStdString()),
          m_message(message),
          m_failedAction(failedAction) {}
    QString message() const { return m_message; }
    QString failedAction() const { return m_failedAction; }

private:
    QString m_message;
    QString m_failedAction;
};
