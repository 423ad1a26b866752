/*
 * Writes the configuration to an ini file, starts the sandbox program on it and learns its port
 * from the first line it prints. The child's stdout is a pipe to the constructor, which blocks
 * until that line or end of file arrives. The destructor sends SIGTERM and waits for the exit.
 */
#include "SandboxProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>

namespace {

std::string besideThisProgram(const std::string& name) {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, so the length comes from n. On failure self is empty, rfind
    // gives npos, npos + 1 wraps to 0 and the bare name is returned.
    std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    return self.substr(0, self.rfind('/') + 1) + name;
}

}  // namespace

SandboxProcess::SandboxProcess(const SandboxConfig& config, const std::string& folder) {
    const std::string ini = folder + "/sandbox.ini";
    std::ofstream(ini) << "[sandbox]\napp_key=" << config.appKey
                       << "\napp_secret=" << config.appSecret
                       << "\nredirect_uri=" << config.redirectUri << "\naccount=" << config.account
                       << "\npassword=" << config.password << "\n";
    const std::string program = besideThisProgram("quillo-sandbox");
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        // On a database, as the run command starts it: its writes are part of the cost.
        const std::string database = folder + "/sandbox.db";
        execl(program.c_str(), program.c_str(), "--config", ini.c_str(), "--port", "0",
              "--database", database.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close the parent would hold a write end itself and never see end of file if the
    // child died early.
    close(out[1]);
    // "listening on http://127.0.0.1:PORT"
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
        m_port = std::atoi(line.c_str() + colon + 1);
}

SandboxProcess::~SandboxProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
