/*
 * Finds the handler for a request's method and decoded path. Registration parses each path once
 * and wraps each handler into the one signature that routes store, so run() calls them all alike.
 * dispatch() picks the GET or POST list and the first match wins, so a narrow path must be added
 * before a wider pattern that covers it.
 */
#include "sandbox/RouteTable.h"

#include <stdexcept>

namespace {

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The wrapped handler never sees the LaterAnswer, so it cannot use it to finish its answer later.
RouteTable::LaterPartHandler fromHandler(RouteTable::Handler handler) {
    return
        [handler = std::move(handler)](const SandboxRequest& req, const std::string&,
                                       SandboxResponse& res, LaterAnswer&) { handler(req, res); };
}

RouteTable::LaterPartHandler fromPartHandler(RouteTable::PartHandler handler) {
    return [handler = std::move(handler)](const SandboxRequest& req, const std::string& part,
                                          SandboxResponse& res,
                                          LaterAnswer&) { handler(req, part, res); };
}

}  // namespace

// Only a mark at the very end counts: "/a/{any}" gives the literal "/a/" and Part::Any.
RouteTable::Pattern RouteTable::parse(const std::string& path) {
    Pattern pattern;
    for (const auto& [mark, part] :
         {std::pair{std::string_view("{any}"), Pattern::Part::Any},
          std::pair{std::string_view("{alnum}"), Pattern::Part::Alnum}}) {
        if (path.size() >= mark.size() &&
            path.compare(path.size() - mark.size(), mark.size(), mark) == 0) {
            pattern.literal = path.substr(0, path.size() - mark.size());
            pattern.part = part;
            break;
        }
    }
    if (pattern.part == Pattern::Part::None) pattern.literal = path;
    // Checked after the mark is cut off, so "/a/{any}/b", "/{id}" and "/{any}{alnum}" all throw at
    // registration.
    if (pattern.literal.find_first_of("{}") != std::string::npos)
        throw std::invalid_argument("route path with a part that is not at its end: " + path);
    return pattern;
}

bool RouteTable::Pattern::match(std::string_view path, std::string* partOut) const {
    if (part == Part::None) return path == literal;
    // "<=" because the part needs at least one character: "/a/" does not match "/a/{any}".
    if (path.size() <= literal.size() || path.compare(0, literal.size(), literal) != 0)
        return false;
    const std::string_view rest = path.substr(literal.size());
    for (const char c : rest) {
        // Any lets "/" through, so "/a/{any}" also takes "/a/b/c".
        if (part == Part::Any ? (c == '\r' || c == '\n') : !isAlnum(c)) return false;
    }
    if (partOut) partOut->assign(rest);
    return true;
}

bool RouteTable::matches(std::string_view pattern, std::string_view path, std::string* part) {
    return parse(std::string(pattern)).match(path, part);
}

void RouteTable::Get(const std::string& path, Handler handler) {
    // parse() runs before the push, so a path it refuses leaves the list as it was.
    m_get.push_back({parse(path), fromHandler(std::move(handler))});
}

void RouteTable::Post(const std::string& path, Handler handler) {
    m_post.push_back({parse(path), fromHandler(std::move(handler))});
}

void RouteTable::Get(const std::string& path, PartHandler handler) {
    m_get.push_back({parse(path), fromPartHandler(std::move(handler))});
}

void RouteTable::Get(const std::string& path, LaterPartHandler handler) {
    m_get.push_back({parse(path), std::move(handler)});
}

void RouteTable::Post(const std::string& path, LaterPartHandler handler) {
    m_post.push_back({parse(path), std::move(handler)});
}

bool RouteTable::run(const std::vector<Route>& routes, const SandboxRequest& req,
                     SandboxResponse& res, LaterAnswer& later) {
    // Written only by a match, which ends the loop, so a literal route's handler gets it empty.
    std::string part;
    for (const Route& route : routes) {
        if (route.pattern.match(req.path, &part)) {
            route.handler(req, part, res, later);
            return true;
        }
    }
    return false;
}

RouteTable::Outcome RouteTable::dispatch(const SandboxRequest& req, SandboxResponse& res,
                                         LaterAnswer& later) const {
    // The comparison is case-sensitive: "get" falls through to UnknownMethod. HEAD runs the GET
    // handler in full.
    if (req.method == "GET" || req.method == "HEAD")
        return run(m_get, req, res, later) ? Outcome::Handled : Outcome::NoRoute;
    if (req.method == "POST")
        return run(m_post, req, res, later) ? Outcome::Handled : Outcome::NoRoute;
    // Methods no route takes, but that a client may send to any address.
    if (req.method == "PUT" || req.method == "DELETE" || req.method == "OPTIONS" ||
        req.method == "PATCH")
        return Outcome::NoRoute;
    return Outcome::UnknownMethod;
}
