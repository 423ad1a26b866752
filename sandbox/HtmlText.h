#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace HtmlText {

// Text made safe for element content and quoted attribute values.
std::string escape(std::string_view text);

// A whole UTF-8 page in Chinese with CRLF line ends; body lines are HTML already.
std::string page(std::string_view title, const std::vector<std::string>& bodyLines);

}  // namespace HtmlText
