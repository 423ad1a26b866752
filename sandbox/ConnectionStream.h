#pragma once

#include <httplib.h>

#include <string>

// The HTTP library's view of one accepted connection (a non-blocking
// socket): first the bytes gathered already, then the socket. Every wait
// for the socket is bounded by a timeout and ends at once when stopFd
// becomes readable (the server is stopping).
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, std::string gathered, int stopFd, int timeoutMs);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

    // Bytes handed to the reader so far.
    size_t consumed() const { return m_consumed; }
    // Bytes received and not read yet: the start of the next request.
    std::string takeUnread();

private:
    bool wait(short events) const;

    int m_fd;
    int m_stopFd;
    int m_timeoutMs;
    std::string m_buffer;
    size_t m_next = 0;  // first unread byte of m_buffer
    size_t m_consumed = 0;
};
