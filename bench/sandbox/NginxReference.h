#pragma once

#include <sys/types.h>
#include <string>

// nginx serving a fixed 200 from a configuration of its own in folder, on a
// free loopback port, in the foreground; no service, no other files.
class NginxReference {
public:
    NginxReference(const std::string& folder, int workers);
    ~NginxReference();
    NginxReference(const NginxReference&) = delete;
    NginxReference& operator=(const NginxReference&) = delete;

    int port() const { return m_port; }  // 0 when it did not start

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
