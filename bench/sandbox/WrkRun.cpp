/*
 * Runs the wrk command line tool through a shell and picks the figures out of its report, line by
 * line. Each line is told apart by its first two words, and lines of no interest are skipped.
 */
#include "WrkRun.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

double milliseconds(const std::string& figure) {
    const double value = std::atof(figure.c_str());
    // us and ms are tested before a bare m, which ms also contains: "850us" gives 0.85, "1.5m"
    // gives 90000.
    if (figure.find("us") != std::string::npos) return value / 1000;
    if (figure.find("ms") != std::string::npos) return value;
    if (figure.find('m') != std::string::npos) return value * 60000;
    return value * 1000;  // "s"
}

}  // namespace

WrkFigures runWrk(int port, int connections, int threads, int seconds, const std::string& script,
                  const std::string& scriptArgument) {
    const std::string command =
        "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
        std::to_string(seconds) + "s --timeout 10s --latency -s '" + script +
        "' http://127.0.0.1:" + std::to_string(port) + "/ -- '" + scriptArgument + "' 2>&1";
    WrkFigures figures;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return figures;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream line(buffer);
        std::string first, second;
        line >> first >> second;
        if (first == "Requests/sec:") {
            figures.requestsPerSecond = std::atof(second.c_str());
            figures.ran = true;
        } else if (first == "99%") {
            figures.p99Ms = milliseconds(second);
        } else if (second == "requests" && !first.empty()) {
            figures.requests = std::atoll(first.c_str());
        } else if (first == "Non-2xx") {
            std::string rest;
            line >> rest >> rest >> rest;  // "or 3xx responses: N"
            figures.failed += std::atoll(rest.c_str());
        } else if (first == "Socket" && second == "errors:") {
            // Names count as 0 and atoll stops at a comma, so "connect 0, read 3, write 0, timeout
            // 2" adds 5.
            std::string word;
            while (line >> word) figures.failed += std::atoll(word.c_str());
        }
    }
    // A failing exit status voids the run even if figures were printed.
    if (pclose(pipe) != 0) figures.ran = false;
    return figures;
}
