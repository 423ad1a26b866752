#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/FormFields.h"
#include "sandbox/MultipartParser.h"
#include "sandbox/SandboxMessage.h"

// How a request's parameters are read: query and body by the platform's rule.
namespace RequestInput {

// The query as it came on the request line, undecoded.
std::string rawQuery(const SandboxRequest& req);

struct ApiInput {
    FormFields fields;                 // query, then text fields of the body
    std::vector<MultipartPart> files;  // file parts of a multipart body
};

// Throws FormError or MultipartError for input that cannot be read.
ApiInput read(const SandboxRequest& req, const std::vector<std::string>& knownNames);

// The token of an "Authorization: OAuth2 <token>" (or Bearer) header.
std::optional<std::string> authorizationToken(const SandboxRequest& req);

}  // namespace RequestInput
