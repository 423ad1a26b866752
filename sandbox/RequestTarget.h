#pragma once

#include <string>
#include <string_view>

// How a request's target and header values read for the routes, as they
// always have: %XX becomes its byte and %uXXXX its character's UTF-8;
// anything else, "+" and a lone "%" included, stays.
namespace RequestTarget {

std::string decoded(std::string_view text);
// The target before any "?", decoded.
std::string path(std::string_view target);

}  // namespace RequestTarget
