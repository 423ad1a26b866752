#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/FormFields.h"

// Readers for application/x-www-form-urlencoded text (bodies and queries).
// Both throw FormError when a name or value is not UTF-8.
namespace FormParser {

// The platform's rule. Its own client leaves every ASCII character of a value
// unescaped, so "&" and "=" may sit inside a status. A piece whose name is not
// one of the method's parameters, or whose name was given already, therefore
// belongs to the value before it and is joined back on with "&". Only "%XX"
// is decoded; "+" and a lone "%" are literal.
FormFields parseApiForm(std::string_view raw, const std::vector<std::string>& knownNames);

// An HTML form as browsers send it: every piece is its own pair, "+" is a space.
FormFields parseHtmlForm(std::string_view raw);

}  // namespace FormParser
