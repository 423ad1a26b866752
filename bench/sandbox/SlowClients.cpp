/*
 * Measures how ordinary uploads and reads fare, alone or while slow connections are held open.
 * othersFor runs the measured requests through httplib; othersUnderSlowClients first starts
 * threads that trickle bytes over raw sockets, then calls othersFor, and finally raises a shared
 * flag and joins them. Normal and slow uploads use the same multipart form and boundary.
 */
#include "SlowClients.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "LoopbackAddress.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kBoundary = "---------------------------140beb9";

std::string pictureBytes(size_t bytes) {
    // The signature is 8 bytes and is never cut: asking for 3 gives 8 bytes, asking for 30000
    // gives the signature and 29992 times 'p'.
    std::string picture = "\x89PNG\r\n\x1a\n";
    picture.resize(std::max<size_t>(bytes, picture.size()), 'p');
    return picture;
}

std::string multipart(const std::string& picture) {
    // A delimiter is the boundary after two hyphens, and the closing one has two more at its end;
    // the Content-Type header carries the boundary without them.
    return "--" + kBoundary +
           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\n"
           "Content-Type: image/png\r\n\r\n" +
           picture + "\r\n--" + kBoundary + "--\r\n";
}

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // recv gives up after 1 s without data, so a slow reader gets back to checking done even if
    // the server sends nothing.
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed peer
        // an error return instead of a SIGPIPE that ends the process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string picIdOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body))
        .object()
        .value("pic_id")
        .toString()
        .toStdString();
}

}  // namespace

std::string uploadPicture(int port, const std::string& token, size_t bytes) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto res = client.Post(("/2/t/upload_pic.json?access_token=" + token).c_str(),
                                 multipart(pictureBytes(bytes)),
                                 ("multipart/form-data; boundary=" + kBoundary).c_str());
    return res && res->status == 200 ? picIdOf(res->body) : std::string();
}

OthersFigures othersFor(int port, const std::string& token, std::chrono::seconds duration) {
    OthersFigures figures;
    const std::string picture = pictureBytes(30000);
    const std::string body = multipart(picture);
    const auto end = Clock::now() + duration;
    // The clock is checked between rounds only, so the last round runs to its end past the
    // deadline.
    while (Clock::now() < end) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5, 0);
        client.set_write_timeout(5, 0);
        // Times one request, connecting included. A failed one counts in sent and slowestMs too,
        // so a timeout shows up as a slow request.
        const auto timed = [&](auto call) {
            const auto start = Clock::now();
            const bool ok = call();
            figures.slowestMs =
                std::max(figures.slowestMs,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++figures.sent;
            figures.answered += ok;
            return ok;
        };
        std::string picId;
        timed([&] {
            const auto res =
                client.Post(("/2/t/upload_pic.json?access_token=" + token).c_str(), body,
                            ("multipart/form-data; boundary=" + kBoundary).c_str());
            if (!res || res->status != 200) return false;
            picId = picIdOf(res->body);
            return true;
        });
        timed([&] {
            const auto res = client.Get(("/pic/" + picId).c_str());
            return res && res->status == 200 && res->body == picture;
        });
        timed([&] {
            const auto res =
                client.Get(("/2/t/home_timeline.json?access_token=" + token + "&count=20").c_str());
            return res && res->status == 200;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return figures;
}

OthersFigures othersUnderSlowClients(int port, const std::string& token,
                                     const std::string& bigPicId, std::chrono::seconds duration) {
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    const auto tick = std::chrono::milliseconds(250);
    // Each reader takes at most 64 KB per 250 ms tick, which is 256 KB/s. A recv that times out
    // returns -1 and the loop goes on; 0 means the server closed.
    for (int i = 0; i < 16; ++i) {
        slow.emplace_back([&] {
            const int fd = connectTo(port);
            if (fd < 0) return;
            sendAll(fd, "GET /pic/" + bigPicId + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            char buffer[65536];
            while (!done && recv(fd, buffer, sizeof buffer, 0) != 0)
                std::this_thread::sleep_for(tick);
            close(fd);
        });
    }
    const std::string body = multipart(pictureBytes(2u * 1024 * 1024));
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back([&] {
            const int fd = connectTo(port);
            if (fd < 0) return;
            sendAll(fd, "POST /2/t/upload_pic.json?access_token=" + token +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
                            "boundary=" +
                            kBoundary + "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n");
            // 1 KB per tick is 4 KB/s, so the 2 MB body would need about 512 s; the announced
            // Content-Length tells the server that more is to come.
            for (size_t sent = 0; !done && sent < body.size(); sent += 1024) {
                if (!sendAll(fd, body.substr(sent, 1024))) break;
                std::this_thread::sleep_for(tick);
            }
            close(fd);
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // all of them under way
    const OthersFigures figures = othersFor(port, token, duration);
    // Set before the joins, or they would wait for the slow transfers to finish. The threads use
    // this function's locals by reference, so they must end before it returns.
    done = true;
    for (std::thread& t : slow) t.join();
    return figures;
}
