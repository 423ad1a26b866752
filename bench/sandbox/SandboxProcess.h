#pragma once

#include <sys/types.h>
#include <string>

#include "sandbox/SandboxConfig.h"

// quillo-sandbox as the run command starts it, from beside this program, in
// a process of its own on a free port; its log lines go to /dev/null.
class SandboxProcess {
public:
    SandboxProcess(const SandboxConfig& config, const std::string& folder);
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    int port() const { return m_port; }  // 0 when it did not start

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
