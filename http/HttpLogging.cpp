/*
 * Defines the category that lcHttp messages are logged and filtered under.
 */
#include "http/HttpLogging.h"

Q_LOGGING_CATEGORY(lcHttp, "quillo.http")
