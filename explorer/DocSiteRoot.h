#pragma once

#include <QString>

// Root address of the documentation site (scheme and host, no trailing "/"):
// the environment's QUILLO_DOC_SITE_ROOT when set (the run command names the
// sandbox it started there, on whatever port), else the address fixed when
// the program was built (the CMake cache value DocSiteRoot).
QString DocSiteRoot();
