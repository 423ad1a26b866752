#pragma once

#include <QString>

#include "http/ExchangeRecord.h"

// Which rows of the request log to show: by action, method, status class and
// a text looked for (without regard to case) in the address, the heads and
// the kept bodies as the panes show them, secrets masked, so a secret's value
// finds nothing. An empty field lets every row through.
struct ExchangeFilter {
    enum class StatusClass { Any, Success, Redirect, ClientError, ServerError, Failed };

    QString action;  // the action's name, exactly; a nested one also matches its first step
    QString method;  // exactly, e.g. "POST"
    StatusClass status = StatusClass::Any;
    QString text;

    bool isEmpty() const {
        return action.isEmpty() && method.isEmpty() && status == StatusClass::Any && text.isEmpty();
    }
    bool matches(const ExchangeRecord& record) const;
};
