#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// An HTTP server on 127.0.0.1 (a free port) that reads each request body and
// throws it away, so that only the client's work is measured. It answers with
// the number of body bytes it read.
class UploadSink {
  public:
    UploadSink();
    ~UploadSink();
    int port() const { return m_port; }
    std::uint64_t lastBodyBytes() const { return m_lastBody.load(); }

  private:
    void serve();
    void handle(int fd);

    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<std::uint64_t> m_lastBody{0};
    std::thread m_thread;
};
