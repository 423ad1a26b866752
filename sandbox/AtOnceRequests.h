#pragma once

#include "sandbox/SandboxMessage.h"

// Which requests are answered without waiting on a client, a slow-down or
// a write: pages made from text, timeline reads (from the statuses kept in
// memory, or a deep page from the database, whose lock a commit holds for a
// moment at most), and publishing a status without a picture (its answer is
// finished once the database's own thread committed it). Their answers are
// made on the event loop.
namespace AtOnceRequests {

bool answersAtOnce(const SandboxRequest& req);

}  // namespace AtOnceRequests
