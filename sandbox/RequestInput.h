#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

#include "sandbox/FormFields.h"
#include "sandbox/MultipartParser.h"

// How a request's parameters are read: query and body by the platform's rule.
namespace RequestInput {

// Runs before routing, before the library reads the body.
// - cpp-httplib would parse a multipart body itself, and its parser keeps the
//   uploader's extra CRLF and refuses a body that starts with a preamble: the
//   Content-Type of a multipart request is moved aside, so the raw bytes land
//   in req.body for MultipartParser.
// - A request with neither Content-Length nor Transfer-Encoding has no body
//   (RFC 9112); the library would wait for one until its read timeout (a bare
//   "curl -X POST"), so such a request is given Content-Length: 0.
void prepareBody(httplib::Request& req);
// The Content-Type the client sent, multipart included.
std::string contentType(const httplib::Request& req);

// The query as it came on the request line, undecoded.
std::string rawQuery(const httplib::Request& req);

struct ApiInput {
    FormFields fields;                 // query, then text fields of the body
    std::vector<MultipartPart> files;  // file parts of a multipart body
};

// Throws FormError or MultipartError for input that cannot be read.
ApiInput read(const httplib::Request& req, const std::vector<std::string>& knownNames);

// The token of an "Authorization: OAuth2 <token>" (or Bearer) header.
std::optional<std::string> authorizationToken(const httplib::Request& req);

}  // namespace RequestInput
