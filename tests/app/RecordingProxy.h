#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Stands in front of a server on loopback and passes every request on as it
// came, keeping each one byte for byte: the place to compare what two
// clients sent.
class RecordingProxy {
public:
    struct Request {
        std::string method;
        std::string target;  // as on the request line
        std::string contentType;
        std::string authorization;
        std::string body;
    };

    explicit RecordingProxy(int upstreamPort) : m_upstream(upstreamPort) {
        // The type is put aside before routing, so that the library keeps a
        // multipart body as its bytes instead of parsing it.
        m_server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            auto& r = const_cast<httplib::Request&>(req);
            r.headers.erase(kKeptType);
            if (r.has_header("Content-Type")) {
                r.headers.emplace(kKeptType, r.get_header_value("Content-Type"));
                r.headers.erase("Content-Type");
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        const auto pass = [this](const httplib::Request& req, httplib::Response& res) {
            const Request kept{req.method, req.target, req.get_header_value(kKeptType),
                               req.get_header_value("Authorization"), req.body};
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(kept);
            }
            httplib::Client upstream("127.0.0.1", m_upstream);
            httplib::Headers headers;
            if (!kept.authorization.empty()) headers.emplace("Authorization", kept.authorization);
            httplib::Result answer =
                kept.method == "GET"
                    ? upstream.Get(kept.target, headers)
                    : upstream.Post(kept.target, headers, kept.body, kept.contentType);
            if (!answer) {
                res.status = 502;
                return;
            }
            res.status = answer->status;
            if (answer->has_header("Location"))
                res.set_header("Location", answer->get_header_value("Location"));
            res.set_content(answer->body, answer->get_header_value("Content-Type"));
        };
        m_server.Get(".*", pass);
        m_server.Post(".*", pass);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RecordingProxy() {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    static constexpr const char* kKeptType = "X-Recording-Proxy-Type";

    int m_upstream;
    int m_port = 0;
    httplib::Server m_server;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
