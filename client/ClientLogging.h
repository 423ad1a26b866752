#pragma once

#include <QLoggingCategory>

// Failures of the platform client that its callers are not shown.
Q_DECLARE_LOGGING_CATEGORY(lcClient)
