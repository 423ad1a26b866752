#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A platform stand-in on 127.0.0.1 (a free port): answers every GET and POST
// with one canned body and keeps what arrived, so a test can check the wire.
class RecordingServer {
public:
    struct Hit {
        std::string method;
        std::string target;  // path and query as sent
        std::string contentType;
        std::string body;                     // form bodies; empty for multipart
        httplib::MultipartFormDataMap parts;  // multipart fields by name
    };

    explicit RecordingServer(std::string answer) : m_answer(std::move(answer)) {
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back({req.method, req.target, req.get_header_value("Content-Type"),
                              req.body, req.files});
            res.set_content(m_answer, "application/json; charset=utf-8");
            // Otherwise stop() waits out the keep-alive of a connection the client keeps.
            res.set_header("Connection", "close");
        };
        m_server.Get(".*", record);
        m_server.Post(".*", record);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() is a no-op until the accept loop runs, so wait for it.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingServer() {
        m_server.stop();
        m_thread.join();
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    // A base URL template of the platform's shape on this server.
    std::string baseUrlTemplate() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/2/{0}";
    }
    std::vector<Hit> hits() const {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }

private:
    std::string m_answer;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Hit> m_hits;
};
