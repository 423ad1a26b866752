#include "sandbox/RouteTable.h"

void RouteTable::Get(const std::string& pattern, Handler handler) {
    m_get.push_back({std::regex(pattern), std::move(handler)});
}

void RouteTable::Post(const std::string& pattern, Handler handler) {
    m_post.push_back({std::regex(pattern), std::move(handler)});
}

bool RouteTable::run(const std::vector<Route>& routes, httplib::Request& req,
                     httplib::Response& res) {
    for (const Route& route : routes) {
        if (std::regex_match(req.path, req.matches, route.pattern)) {
            route.handler(req, res);
            return true;
        }
    }
    return false;
}

RouteTable::Outcome RouteTable::dispatch(httplib::Request& req, httplib::Response& res) const {
    if (req.method == "GET" || req.method == "HEAD")
        return run(m_get, req, res) ? Outcome::Handled : Outcome::NoRoute;
    if (req.method == "POST") return run(m_post, req, res) ? Outcome::Handled : Outcome::NoRoute;
    // Methods no route takes, but that a client may send to any address.
    if (req.method == "PUT" || req.method == "DELETE" || req.method == "OPTIONS" ||
        req.method == "PATCH")
        return Outcome::NoRoute;
    return Outcome::UnknownMethod;
}
