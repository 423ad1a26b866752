#pragma once

#include <QString>

// Root address of the documentation site (scheme and host, no trailing "/"),
// fixed when the program is built (the CMake cache value DocSiteRoot).
QString DocSiteRoot();
