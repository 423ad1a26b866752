#pragma once

#include <string>

#include "sandbox/ApiMethods.h"

// The documentation site's pages, CRLF line ends. The request-parameter table
// follows the heading <h2><span>请求参数</span></h2>; the returned fields come
// in a second table in a later section.
namespace WikiPages {

std::string method(const ApiMethod& method, const std::string& rootUrl);
std::string index();
std::string notFound(const std::string& path);

}  // namespace WikiPages
