#pragma once

#include <QString>

// Root address of the documentation site (scheme and host, no trailing "/"),
// fixed when the program is built (the CMake cache value DocSiteRoot): the
// program reads no environment, so the run command builds it for the port of
// the sandbox it starts.
QString DocSiteRoot();
