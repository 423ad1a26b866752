#include "tests/support/HttplibParts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Sends bytes on a fresh connection to port, half-closes, and reads until the
// server closes (or 20 s pass without a byte).
void replayInto(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        timeval timeout{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(fd);
}

}  // namespace

httplib::MultipartFormDataMap httplibParts(const LoopbackServer::Request& request) {
    if (request.bodyBytes != static_cast<long long>(request.body.size()) ||
        request.header("Content-Type").rfind("multipart/form-data", 0) != 0)
        return {};
    httplib::MultipartFormDataMap parts;
    httplib::Server server;
    const auto take = [&parts](const httplib::Request& req, httplib::Response& res) {
        parts = req.files;
        res.set_header("Connection", "close");
        res.set_content("", "text/plain");
    };
    server.Post(".*", take);
    server.Put(".*", take);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    replayInto(port, request.raw());
    server.stop();
    thread.join();
    return parts;
}
