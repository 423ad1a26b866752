/*
 * Lets httplib's own parser read a recorded body: a short-lived server takes POST and PUT on any
 * path, and its one handler copies the parsed parts out.
 */
#include "tests/support/HttplibParts.h"

#include <chrono>
#include <thread>

#include "tests/support/RawExchange.h"

httplib::MultipartFormDataMap httplibParts(const LoopbackServer::Request& request) {
    // A body cut short by a keep limit would leave httplib waiting for the rest of it.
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
    rawExchange(port, request.raw());
    server.stop();
    // After the join the handler can no longer write to parts.
    thread.join();
    return parts;
}
