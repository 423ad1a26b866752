/*
 * Defines the logging category that Qt's filter rules select by name.
 */
#include "upload/UploadLogging.h"

Q_LOGGING_CATEGORY(lcUpload, "quillo.upload")
