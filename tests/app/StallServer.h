#pragma once

#include <httplib.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A loopback server whose /stall answers only once released (or when it
// stops), and whose /fast answers at once. It counts the bytes of the bodies
// it has read.
class StallServer {
public:
    StallServer() {
        m_server.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast answer", "text/plain");
        });
        const auto stall = [this](const httplib::Request& req, httplib::Response& res) {
            m_received += static_cast<long long>(req.body.size());
            m_stalled = true;
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
            res.set_content("late answer", "text/plain");
        };
        m_server.Get("/stall", stall);
        m_server.Post("/stall", stall);
        m_server.set_keep_alive_max_count(1);  // an idle pooled connection would delay stop()
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StallServer() {
        release();
        m_server.stop();
        m_thread.join();
    }

    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    QString url(const QString& pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
    }
    bool stalled() const { return m_stalled; }
    long long received() const { return m_received; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_stalled{false};
    std::atomic<long long> m_received{0};
};
