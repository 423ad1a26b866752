#include "sandbox/AtOnceRequests.h"

namespace {

// Reading a body this small costs the event loop less than a worker's round trip.
constexpr size_t kMaxPublishBodyBytes = 64 * 1024;

}  // namespace

bool AtOnceRequests::answersAtOnce(const SandboxRequest& req) {
    if (req.method == "POST")
        return req.path == "/2/t/add.json" && req.body.size() <= kMaxPublishBodyBytes;
    if (req.method != "GET") return false;
    return req.path == "/" || req.path == "/wiki" || req.path.rfind("/wiki/", 0) == 0 ||
           req.path == "/2/t/home_timeline.json";
}
