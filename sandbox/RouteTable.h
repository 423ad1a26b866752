#pragma once

#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "sandbox/LaterAnswer.h"

// The sandbox's routes: a handler per method and path pattern, a regular
// expression that the whole decoded path must match, tried in the order
// added. GET routes answer HEAD too.
class RouteTable {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // A handler that may finish its answer later (see LaterAnswer).
    using LaterHandler =
        std::function<void(const httplib::Request&, httplib::Response&, LaterAnswer&)>;
    enum class Outcome {
        Handled,
        NoRoute,        // 404
        UnknownMethod,  // 400: not one of the methods a route may have
    };

    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);
    void Get(const std::string& pattern, LaterHandler handler);
    void Post(const std::string& pattern, LaterHandler handler);

    // Runs the first handler whose pattern matches, with its groups in req.matches.
    Outcome dispatch(httplib::Request& req, httplib::Response& res, LaterAnswer& later) const;

private:
    struct Route {
        std::regex pattern;
        LaterHandler handler;
    };
    static LaterHandler now(Handler handler);
    static bool run(const std::vector<Route>& routes, httplib::Request& req, httplib::Response& res,
                    LaterAnswer& later);

    std::vector<Route> m_get;
    std::vector<Route> m_post;
};
