#pragma once

#include "text/UserError.h"

// A curl command that cannot be read into a row: message() names the option
// or word at fault.
class CurlImportError : public UserError {
public:
    using UserError::UserError;
};
