#pragma once

#include <sys/types.h>

#include <vector>

namespace ProcessTree {

// The process and all its descendants alive now, read from /proc.
std::vector<pid_t> descendantsAndSelf(pid_t root);

// Proportional set size of one process in KiB (smaps_rollup), 0 once it is gone.
long pssKiB(pid_t pid);

}  // namespace ProcessTree
