#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

// The cores the calling thread may run on: its affinity (taskset, a
// container's cpuset), bounded by its cgroup's CPU quota where one is set,
// not every core the machine has. At least 1.
size_t usableCores();

// The whole cores a cgroup CPU quota allows, rounded up, or nothing when no
// quota applies. cgroups is /proc/self/cgroup's text; the controllers are
// mounted under root as on Linux (v2 at root, v1 at root/<controllers>).
// A quota on any folder between the process's cgroup and the root counts.
std::optional<size_t> cgroupCpuLimit(std::string_view cgroups, const std::filesystem::path& root);
