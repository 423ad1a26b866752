/*
 * Turns a raw request into named fields and uploaded files. read() parses the query first and then
 * merges in the body, which is either multipart or a plain form, while authorizationToken() looks
 * only at the Authorization header.
 */
#include "sandbox/RequestInput.h"

#include "sandbox/FormParser.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/WireText.h"

namespace RequestInput {

namespace {

bool isMultipart(const std::string& type) {
    return WireText::asciiLower(type).rfind("multipart/", 0) == 0;
}

}  // namespace

std::string rawQuery(const SandboxRequest& req) {
    // A target without "?" gives the same empty text as one that ends in it.
    const size_t mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

ApiInput read(const SandboxRequest& req, const std::vector<std::string>& knownNames) {
    ApiInput input;
    input.fields = FormParser::parseApiForm(rawQuery(req), knownNames);
    const std::string type = req.header("Content-Type");
    if (isMultipart(type)) {
        FormFields bodyFields;
        for (MultipartPart& part :
             MultipartParser::parse(req.body, MultipartParser::boundaryOf(type))) {
            if (part.filename) {
                input.files.push_back(std::move(part));
                continue;
            }
            const auto value = WireText::decodeUtf8(MultipartParser::textValue(part));
            if (!value) throw FormError("文本部分" + part.name + "不是合法的UTF-8编码");
            bodyFields.add(part.name, *value);
        }
        input.fields.merge(bodyFields);
    } else if (!req.body.empty()) {
        // A body that is not multipart is parsed as a form, whatever Content-Type it declares.
        input.fields.merge(FormParser::parseApiForm(req.body, knownNames));
    }
    return input;
}

std::optional<std::string> authorizationToken(const SandboxRequest& req) {
    const std::string value = req.header("Authorization");
    for (const char* scheme : {"OAuth2 ", "Bearer "}) {
        const std::string prefix = scheme;
        // Compares without regard to ASCII case, so "bearer x" gives "x". A header with the scheme
        // and nothing but spaces after it yields no token.
        if (WireText::asciiLower(value.substr(0, prefix.size())) == WireText::asciiLower(prefix)) {
            std::string token = value.substr(prefix.size());
            while (!token.empty() && token.front() == ' ') token.erase(0, 1);
            if (!token.empty()) return token;
        }
    }
    return std::nullopt;
}

}  // namespace RequestInput
