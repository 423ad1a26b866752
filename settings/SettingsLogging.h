#pragma once

#include <QLoggingCategory>

// Failures of the settings functions that are not the user's to see.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
