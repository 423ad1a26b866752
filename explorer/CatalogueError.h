#pragma once

#include "text/UserError.h"

// The catalogue could not be used: a file that exists but cannot be read, or a
// line with fewer than five fields. message() names the file or the line.
class CatalogueError : public UserError {
public:
    using UserError::UserError;
};
