#pragma once

#include "sandbox/SandboxMessage.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/LaterAnswer.h"

// The sandbox's routes: a handler per method and path, tried in the order
// added, against the whole decoded path. GET routes answer HEAD too.
//
// A path is a literal, or a literal that ends in one part handed to the
// handler: "{any}" (one or more characters, none of them CR or LF) or
// "{alnum}" (one or more ASCII letters and digits).
class RouteTable {
public:
    using Handler = std::function<void(const SandboxRequest&, SandboxResponse&)>;
    // Given the path's part.
    using PartHandler =
        std::function<void(const SandboxRequest&, const std::string& part, SandboxResponse&)>;
    // May finish its answer later (see LaterAnswer).
    using LaterPartHandler = std::function<void(const SandboxRequest&, const std::string& part,
                                                SandboxResponse&, LaterAnswer&)>;
    enum class Outcome {
        Handled,
        NoRoute,        // 404
        UnknownMethod,  // 400: not one of the methods a route may have
    };

    // Throws std::invalid_argument for a path that is none of the above.
    void Get(const std::string& path, Handler handler);
    void Post(const std::string& path, Handler handler);
    void Get(const std::string& path, PartHandler handler);
    void Get(const std::string& path, LaterPartHandler handler);
    void Post(const std::string& path, LaterPartHandler handler);

    Outcome dispatch(const SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) const;

    // Whether path matches pattern, and its part if it has one; for tests.
    static bool matches(std::string_view pattern, std::string_view path, std::string* part);

private:
    struct Pattern {
        enum class Part { None, Any, Alnum };
        std::string literal;
        Part part = Part::None;
        bool match(std::string_view path, std::string* partOut) const;
    };
    struct Route {
        Pattern pattern;
        LaterPartHandler handler;
    };
    static Pattern parse(const std::string& path);
    static bool run(const std::vector<Route>& routes, const SandboxRequest& req,
                    SandboxResponse& res, LaterAnswer& later);

    std::vector<Route> m_get;
    std::vector<Route> m_post;
};
