// quillo-sandbox --config FILE [--port N] [--database FILE | --in-memory]: the local
// Quillo platform.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "sandbox/LogWriter.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/SandboxServer.h"

namespace {

// The usage text spells this number out too; change both together.
constexpr int kDefaultPort = 8460;

// Returns the exit status for a bad command line, so callers can return usage() directly. The
// statuses 1, 3 and 4 tell of configuration, listening and database errors.
int usage() {
    std::cerr << "usage: quillo-sandbox --config FILE [--port N] [--database FILE | --in-memory]\n"
                 "  --config: INI with [sandbox] app_key, app_secret, redirect_uri, account, "
                 "password\n"
                 "  --port: port on 127.0.0.1 (default 8460; 0 picks a free one)\n"
                 "  --database: SQLite file keeping grants, statuses and pictures across runs\n"
                 "  --in-memory: keep everything in memory, gone at exit (the default)\n";
    return 2;
}

bool parsePort(const std::string& text, int* port) {
    // Five digits at most keep std::stoi from overflowing, and signs or spaces are refused.
    // "70000" gets past this and fails the range check below.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::stoi(text);
    return *port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath;
    int port = kDefaultPort;
    SandboxOptions options;
    bool inMemory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value, being the last argument, falls through to usage().
        if (arg == "--config" && i + 1 < argc) {
            configPath = argv[++i];
        } else if (arg == "--database" && i + 1 < argc) {
            options.databasePath = argv[++i];
            // An empty path would look like no --database at all to the check after the loop.
            if (options.databasePath.empty()) return usage();
        } else if (arg == "--in-memory") {
            inMemory = true;
        } else if (arg == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], &port)) return usage();
        } else {
            return usage();
        }
    }
    // Checked after the loop so that the two storage options exclude each other in either order.
    if (configPath.empty() || (inMemory && !options.databasePath.empty())) return usage();

    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before any thread is started, since threads inherit this mask. A stop signal
    // reaching a thread that had not blocked it would by default end the process before
    // server.stop() runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Declared before the server so that it is destroyed after it: the server's log callback
        // holds a reference to it.
        LogWriter requestLog(STDERR_FILENO);
        SandboxServer server(loadSandboxConfig(configPath), systemSeconds, options);
        server.setLog([&requestLog](const std::string& line) { requestLog.line(line); });
        const int bound = server.start(port);
        // Prints what start() returned, as port may be 0. std::endl flushes, so a program reading
        // this through a pipe gets the line at once.
        std::cout << "listening on http://127.0.0.1:" << bound << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
        return 0;
    } catch (const ConfigError& e) {
        std::cerr << "quillo-sandbox: " << e.what() << '\n';
        return 1;
    } catch (const DatabaseError& e) {
        std::cerr << "quillo-sandbox: " << e.what() << '\n';
        return 4;
    } catch (const ListenError& e) {
        std::cerr << "quillo-sandbox: " << e.what() << '\n';
        return 3;
    }
}
