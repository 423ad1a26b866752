/*
 * Writes a private nginx configuration, runs nginx on it as a child process and stops it on
 * destruction. The constructor picks the port first, because the configuration must name it, then
 * polls that port until a connection succeeds. m_port is set only then, while m_pid alone decides
 * whether the destructor has a child to stop.
 */
#include "NginxReference.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "LoopbackAddress.h"

namespace {

// Port 0 makes the kernel pick a free port; getsockname reads it back, and the close lets nginx
// bind it.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}  // namespace

NginxReference::NginxReference(const std::string& folder, int workers) {
    const int port = freeLoopbackPort();
    const std::string conf = folder + "/nginx.conf";
    // The temporary stream closes with this statement, so the file is complete before the fork.
    // keepalive_requests is raised because nginx otherwise closes a connection after far fewer.
    std::ofstream(conf) << "worker_processes " << workers << ";\n"
                        << "worker_rlimit_nofile 20000;\n"
                        << "pid " << folder << "/nginx.pid;\n"
                        << "error_log " << folder << "/error.log;\n"
                        << "events { worker_connections 10000; }\n"
                        << "http {\n  access_log off;\n"
                        << "  client_body_temp_path " << folder << "/body;\n"
                        << "  proxy_temp_path " << folder << "/proxy;\n"
                        << "  fastcgi_temp_path " << folder << "/fastcgi;\n"
                        << "  uwsgi_temp_path " << folder << "/uwsgi;\n"
                        << "  scgi_temp_path " << folder << "/scgi;\n"
                        << "  keepalive_requests 100000000;\n"
                        << "  server {\n    listen 127.0.0.1:" << port << " backlog=4096;\n"
                        << "    location / { default_type application/json; return 200 "
                           "'{\"statuses\":[],\"total_number\":0}'; }\n  }\n}\n";
    m_pid = fork();
    if (m_pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // In the foreground nginx stays the process m_pid names, which the waitpid and kill calls
        // rely on.
        execlp("nginx", "nginx", "-p", folder.c_str(), "-c", conf.c_str(), "-g", "daemon off;",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up to 500 tries 10 ms apart, about 5 s. After that m_port stays 0 but m_pid is kept, so the
    // destructor still ends the child.
    for (int i = 0; i < 500; ++i) {
        if (accepts(port)) {
            m_port = port;
            return;
        }
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // The child has been reaped, so its pid must not be signalled later.
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NginxReference::~NginxReference() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
