#pragma once

#include <httplib.h>

class StatusStore;

// Which requests are answered without waiting on anything (no write, no
// database read, no slow-down): pages made from text, and timeline pages the
// store holds in memory. Their answers are made on the event loop.
namespace AtOnceRequests {

bool answersAtOnce(const httplib::Request& req, const StatusStore& statuses);

}  // namespace AtOnceRequests
