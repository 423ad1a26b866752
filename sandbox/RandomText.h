#pragma once

#include <string>

namespace RandomText {

// length letters and digits from the system's secure random source.
std::string alphanumeric(int length);

// Constant-time comparison for secrets: the time taken does not depend on
// where the texts first differ.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace RandomText
