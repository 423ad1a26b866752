/*
 * Keeps header fields in a vector sorted by lower-cased name and builds answers on it. emplace()
 * and find() are binary searches that rely on the same nameLess order. setHeader() refuses line
 * ends, and the redirect and content setters go through it; headers.emplace() does no such check.
 */
#include "sandbox/SandboxMessage.h"

#include <algorithm>

#include "sandbox/WireText.h"

namespace {

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool nameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
    });
}

bool hasLineEnd(std::string_view text) {
    // A plain loop: find_first_of looks each character up in the set.
    for (const char c : text) {
        if (c == '\r' || c == '\n') return true;
    }
    return false;
}

}  // namespace

void HeaderFields::emplace(std::string name, std::string value) {
    // upper_bound lands behind fields of an equal name, which keeps them in the order added.
    const auto at = std::upper_bound(
        m_fields.begin(), m_fields.end(), name,
        [](const std::string& n, const Field& field) { return nameLess(n, field.first); });
    m_fields.insert(at, Field(std::move(name), std::move(value)));
}

void HeaderFields::erase(std::string_view name) {
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [&](const Field& field) {
                                      return WireText::sameAsciiText(field.first, name);
                                  }),
                   m_fields.end());
}

const std::string* HeaderFields::find(std::string_view name) const {
    const auto at = std::lower_bound(
        m_fields.begin(), m_fields.end(), name,
        [](const Field& field, std::string_view n) { return nameLess(field.first, n); });
    // lower_bound may stop at a different, later name, hence the comparison. The pointer is good
    // only until the fields next change.
    return at != m_fields.end() && WireText::sameAsciiText(at->first, name) ? &at->second : nullptr;
}

std::string SandboxRequest::header(std::string_view name) const {
    const std::string* value = headers.find(name);
    return value ? *value : std::string();
}

std::string SandboxResponse::header(std::string_view name) const {
    const std::string* value = headers.find(name);
    return value ? *value : std::string();
}

void SandboxResponse::setHeader(std::string_view name, std::string_view value) {
    if (hasLineEnd(name) || hasLineEnd(value)) return;
    headers.emplace(std::string(name), std::string(value));
}

void SandboxResponse::setRedirect(std::string_view url, int code) {
    // Checked here as well, because setHeader() would drop only the Location and leave a redirect
    // status without one.
    if (hasLineEnd(url)) return;
    setHeader("Location", url);
    // A code outside 300 to 399, such as 200, becomes 302.
    status = code >= 300 && code < 400 ? code : 302;
}

void SandboxResponse::setContent(std::string content, std::string_view type) {
    body = std::move(content);
    // setHeader() adds and does not replace, so the old type must go first or the answer would
    // carry two.
    headers.erase("Content-Type");
    setHeader("Content-Type", type);
}
