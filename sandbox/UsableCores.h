#pragma once

#include <cstddef>

// The cores the calling thread may run on: its affinity (taskset, a
// container's cpuset), not every core the machine has. At least 1.
size_t usableCores();
