#include "sandbox/AtOnceRequests.h"

bool AtOnceRequests::answersAtOnce(const httplib::Request& req) {
    if (req.method != "GET") return false;
    return req.path == "/" || req.path == "/wiki" || req.path.rfind("/wiki/", 0) == 0 ||
           req.path == "/2/t/home_timeline.json";
}
