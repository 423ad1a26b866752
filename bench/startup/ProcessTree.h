#pragma once

#include <sys/types.h>

#include <vector>

namespace ProcessTree {

// The process and all its descendants alive now, read from /proc.
std::vector<pid_t> descendantsAndSelf(pid_t root);

struct Memory {
    long pssKiB = 0;      // proportional set size: shared pages split among their users
    long privateKiB = 0;  // pages no other process maps (USS)
};

// One process's memory from smaps_rollup; zeros once it is gone.
Memory memoryOf(pid_t pid);

}  // namespace ProcessTree
