#include "sandbox/AtOnceRequests.h"

#include <optional>
#include <string_view>

#include "sandbox/RequestInput.h"
#include "sandbox/StatusStore.h"

namespace {

// Only what the handler would read the same way: plain digits. Anything
// else (an escape, a sign, a huge number) leaves the request to a worker.
std::optional<int> plainNumber(std::string_view text) {
    if (text.empty() || text.size() > 7) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool timelinePageAtHand(const httplib::Request& req, const StatusStore& statuses) {
    const std::string query = RequestInput::rawQuery(req);
    int page = 1, count = 20;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string_view pair(query.data() + start, end - start);
        const size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        if (name.find('%') != std::string_view::npos || name.find('+') != std::string_view::npos)
            return false;
        if (name == "page" || name == "count") {
            const auto value =
                plainNumber(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
            if (!value) return false;
            (name == "page" ? page : count) = *value;
        }
        start = end + 1;
    }
    return statuses.pageAtHand(page, count);
}

}  // namespace

bool AtOnceRequests::answersAtOnce(const httplib::Request& req, const StatusStore& statuses) {
    if (req.method != "GET") return false;
    if (req.path == "/" || req.path == "/wiki" || req.path.rfind("/wiki/", 0) == 0) return true;
    return req.path == "/2/t/home_timeline.json" && timelinePageAtHand(req, statuses);
}
