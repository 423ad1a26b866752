#pragma once

#include <QLoggingCategory>

// Failures of the uploader that its callers are not shown.
Q_DECLARE_LOGGING_CATEGORY(lcUpload)
