#pragma once

#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

// The sandbox's routes: a handler per method and path pattern, a regular
// expression that the whole decoded path must match, tried in the order
// added. GET routes answer HEAD too.
class RouteTable {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    enum class Outcome {
        Handled,
        NoRoute,        // 404
        UnknownMethod,  // 400: not one of the methods a route may have
    };

    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);

    // Runs the first handler whose pattern matches, with its groups in req.matches.
    Outcome dispatch(httplib::Request& req, httplib::Response& res) const;

private:
    struct Route {
        std::regex pattern;
        Handler handler;
    };
    static bool run(const std::vector<Route>& routes, httplib::Request& req,
                    httplib::Response& res);

    std::vector<Route> m_get;
    std::vector<Route> m_post;
};
