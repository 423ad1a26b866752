#include "sandbox/RouteTable.h"

RouteTable::LaterHandler RouteTable::now(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          LaterAnswer&) { handler(req, res); };
}

void RouteTable::Get(const std::string& pattern, Handler handler) {
    Get(pattern, now(std::move(handler)));
}

void RouteTable::Post(const std::string& pattern, Handler handler) {
    Post(pattern, now(std::move(handler)));
}

void RouteTable::Get(const std::string& pattern, LaterHandler handler) {
    m_get.push_back({std::regex(pattern), std::move(handler)});
}

void RouteTable::Post(const std::string& pattern, LaterHandler handler) {
    m_post.push_back({std::regex(pattern), std::move(handler)});
}

bool RouteTable::run(const std::vector<Route>& routes, httplib::Request& req,
                     httplib::Response& res, LaterAnswer& later) {
    for (const Route& route : routes) {
        if (std::regex_match(req.path, req.matches, route.pattern)) {
            route.handler(req, res, later);
            return true;
        }
    }
    return false;
}

RouteTable::Outcome RouteTable::dispatch(httplib::Request& req, httplib::Response& res,
                                         LaterAnswer& later) const {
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
