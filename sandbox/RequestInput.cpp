/*
 * Turns an httplib request into decoded fields and file parts. prepareBody() has to run before the
 * library reads the body, because it moves a multipart Content-Type into a private header;
 * contentType() looks there first, and read() uses its result to choose between multipart and form
 * parsing. Query fields are parsed first and the body's fields merged into them.
 */
#include "sandbox/RequestInput.h"

#include "sandbox/FormParser.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/WireText.h"

namespace RequestInput {

namespace {

constexpr const char* kStashedType = "X-Quillo-Multipart-Type";

bool isMultipart(const std::string& type) {
    return WireText::asciiLower(type).rfind("multipart/", 0) == 0;
}

}  // namespace

void prepareBody(httplib::Request& req) {
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
        req.headers.emplace("Content-Length", "0");
    req.headers.erase(kStashedType);  // a client never sets it for us
    const std::string type = req.get_header_value("Content-Type");
    if (!isMultipart(type)) return;
    req.headers.erase("Content-Type");
    req.headers.emplace(kStashedType, type);
}

std::string contentType(const httplib::Request& req) {
    if (req.has_header(kStashedType)) return req.get_header_value(kStashedType);
    return req.get_header_value("Content-Type");
}

std::string rawQuery(const httplib::Request& req) {
    const size_t mark = req.target.find('?');
    // For /a?b=c this gives b=c; a target without a question mark and one ending in it both give
    // an empty string.
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

ApiInput read(const httplib::Request& req, const std::vector<std::string>& knownNames) {
    ApiInput input;
    input.fields = FormParser::parseApiForm(rawQuery(req), knownNames);
    const std::string type = contentType(req);
    if (isMultipart(type)) {
        FormFields bodyFields;
        for (MultipartPart& part :
             MultipartParser::parse(req.body, MultipartParser::boundaryOf(type))) {
            if (part.filename) {
                input.files.push_back(std::move(part));
                continue;
            }
            const auto value = WireText::decodeUtf8(MultipartParser::textValue(part));
            // One undecodable text part rejects the whole request, so no caller sees partial
            // input.
            if (!value) throw FormError("文本部分" + part.name + "不是合法的UTF-8编码");
            bodyFields.add(part.name, *value);
        }
        input.fields.merge(bodyFields);
    } else if (!req.body.empty()) {
        input.fields.merge(FormParser::parseApiForm(req.body, knownNames));
    }
    return input;
}

std::optional<std::string> authorizationToken(const httplib::Request& req) {
    const std::string value = req.get_header_value("Authorization");
    for (const char* scheme : {"OAuth2 ", "Bearer "}) {
        const std::string prefix = scheme;
        // substr() clamps, so a value shorter than the prefix simply fails to match. With "oauth2
        // abc" the first 7 characters match and the extra space is dropped, leaving abc; a scheme
        // followed only by spaces yields no token.
        if (WireText::asciiLower(value.substr(0, prefix.size())) == WireText::asciiLower(prefix)) {
            std::string token = value.substr(prefix.size());
            while (!token.empty() && token.front() == ' ') token.erase(0, 1);
            if (!token.empty()) return token;
        }
    }
    return std::nullopt;
}

}  // namespace RequestInput
