#pragma once

#include <QLoggingCategory>

// Failures of the request object's helpers that must not disturb a request.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
