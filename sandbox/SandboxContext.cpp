/*
 * Wires the shared stores to one database and gives statuses their writer.
 */
#include "sandbox/SandboxContext.h"

#include "sandbox/ApiJson.h"
#include "sandbox/SandboxUser.h"

// auth takes the member config, since config_ has been moved from. The writer captures this, so
// the context must stay in place.
SandboxContext::SandboxContext(SandboxConfig config_, SandboxClock clock,
                               const SandboxOptions& options)
    : config(std::move(config_)),
      db(std::make_shared<SandboxDatabase>(options.databasePath)),
      auth(config, SandboxUser::kUid, clock, db),
      statuses(db, clock),
      logins(options.loginClock) {
    // rootUrl is set before the first status is stored.
    statuses.setStatusWriter(
        [this](const Status& status) { return ApiJson::statusHead(status, rootUrl); });
}
