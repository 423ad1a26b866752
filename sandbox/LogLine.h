#pragma once

#include <string>
#include <string_view>

// One log line per request, "METHOD PATH STATUS", safe to write anywhere:
// printable ASCII only, the method one of HTTP's own words or "?", and the
// path cut before anything that may start a parameter (a query, "&", ";",
// "=", or any of these escaped), since parameters carry codes and tokens.
namespace LogLine {

std::string format(std::string_view method, std::string_view target, int status);

// The method and target of a raw request line, for requests refused before
// the HTTP library parsed them.
std::string fromHead(std::string_view head, int status);

// The target as a log line shows it.
std::string safePath(std::string_view target);
// The target of a raw request line.
std::string_view targetOf(std::string_view head);

}  // namespace LogLine
