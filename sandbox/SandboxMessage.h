#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A message's header fields. Names match without regard to ASCII case.
// Fields are kept sorted by name, those of one name in the order given, and
// that is the order an answer writes them in.
class HeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    // After any fields of the same name.
    void emplace(std::string name, std::string value);
    // Every field of that name.
    void erase(std::string_view name);
    // The first field of that name, or null.
    const std::string* find(std::string_view name) const;

    std::vector<Field>::const_iterator begin() const { return m_fields.begin(); }
    std::vector<Field>::const_iterator end() const { return m_fields.end(); }
    size_t size() const { return m_fields.size(); }
    void clear() { m_fields.clear(); }

private:
    std::vector<Field> m_fields;
};

// A request as the routes see it: its line, its fields with their values
// decoded, and its whole body.
struct SandboxRequest {
    std::string method;
    std::string target;   // as received
    std::string path;     // the target before "?", decoded
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    HeaderFields headers;
    std::string body;

    bool hasHeader(std::string_view name) const { return headers.find(name) != nullptr; }
    // The first value, or the empty text.
    std::string header(std::string_view name) const;
};

// An answer as the routes make it; the transport writes its head.
struct SandboxResponse {
    int status = -1;  // -1 until a route sets it
    HeaderFields headers;
    std::string body;

    bool hasHeader(std::string_view name) const { return headers.find(name) != nullptr; }
    std::string header(std::string_view name) const;
    // Adds a field; one whose name or value holds CR or LF is dropped, so
    // that nothing a client sent can start a line of the head.
    void setHeader(std::string_view name, std::string_view value);
    // Location and status (302 unless a 3xx is given); nothing for an
    // address that holds CR or LF.
    void setRedirect(std::string_view url, int status = 302);
    // The body and its one Content-Type.
    void setContent(std::string content, std::string_view type);
};
