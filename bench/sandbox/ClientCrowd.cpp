/*
 * Opens many loopback connections at once from a single thread, sends the same request on each and
 * counts the answers that begin with a 200 status line. One epoll set drives them all: a socket
 * turning writable means its connect has finished and the request can go out, after which it is
 * only read. An answer is judged when its connection ends, so the server has to close it; clients
 * still open at the time limit are not counted.
 */
#include "ClientCrowd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "LoopbackAddress.h"

namespace {

struct Client {
    int fd = -1;
    bool sent = false;
    std::string received;
};

}  // namespace

CrowdResult connectAtOnce(int port, size_t clients, const std::string& request,
                          std::chrono::seconds limit) {
    using Clock = std::chrono::steady_clock;
    CrowdResult result;
    result.clients = clients;
    const int poller = epoll_create1(0);
    sockaddr_in address = loopbackAddress(port);
    // Sized once, as each event carries an index into it.
    std::vector<Client> crowd(clients);
    const auto start = Clock::now();
    size_t open = 0;
    for (size_t i = 0; i < clients; ++i) {
        Client& c = crowd[i];
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (c.fd < 0) continue;
        // A non-blocking connect normally reports EINPROGRESS and finishes later. Clients that
        // fail here stay in result.clients but not in open, so the loop does not wait for them.
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            close(c.fd);
            c.fd = -1;
            continue;
        }
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &event);
        ++open;
    }
    std::vector<epoll_event> events(1024);
    char buffer[16384];
    while (open > 0 && Clock::now() - start < limit) {
        // Waking after 100 ms at the latest lets the time limit be checked even when no socket
        // stirs.
        const int n = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 100);
        for (int k = 0; k < n; ++k) {
            Client& c = crowd[events[k].data.u64];
            if (c.fd < 0) continue;
            bool done = false;
            if (!c.sent && (events[k].events & EPOLLOUT)) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                done = error != 0 || send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                                         static_cast<ssize_t>(request.size());
                c.sent = true;
                // Writability is no longer watched: a connected socket is nearly always writable
                // and would wake the loop constantly.
                epoll_event event{};
                event.events = EPOLLIN;
                event.data.u64 = events[k].data.u64;
                epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &event);
            }
            if (!done && (events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
                while (true) {
                    const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        c.received.append(buffer, static_cast<size_t>(got));
                        continue;
                    }
                    done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
            }
            if (done) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test.
                if (c.received.rfind("HTTP/1.1 200 ", 0) == 0) ++result.answered200;
                close(c.fd);
                c.fd = -1;
                --open;
            }
        }
    }
    for (Client& c : crowd)
        if (c.fd >= 0) close(c.fd);
    close(poller);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}
