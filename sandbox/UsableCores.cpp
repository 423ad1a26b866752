/*
 * Starts from the machine's core count, replaces it with the thread's affinity count where that
 * can be read, then lowers it to any cgroup CPU quota. usableCores() hands the process's cgroup
 * text to cgroupCpuLimit(), which picks the v1 or v2 reader for each line and walks from that
 * cgroup's folder up to the mount. Quota over period becomes whole cores in coresOf(), and
 * keepSmaller() carries the tightest limit along. A limit file that cannot be read or parsed
 * counts as no limit.
 */
#include "sandbox/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::optional<size_t> coresOf(double quota, double period) {
    // Negated comparisons also refuse NaN, along with zero and negatives such as v1's -1.
    if (!(quota > 0) || !(period > 0)) return std::nullopt;
    // Part of a core counts as a whole one: 150000 over 100000 gives 2, and 50000 over 100000
    // gives 1.
    const double cores = std::ceil(quota / period);
    // A quota past any machine's cores is none (and would not fit a size_t).
    if (!std::isfinite(cores) || cores > 1e6) return std::nullopt;
    return std::max<size_t>(1, static_cast<size_t>(cores));
}

void keepSmaller(std::optional<size_t>& smallest, std::optional<size_t> found) {
    if (found && (!smallest || *found < *smallest)) smallest = found;
}

// The first line of a file, or nothing when it cannot be read.
std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// v2: "max 100000" or "200000 100000".
std::optional<size_t> limitV2(const fs::path& folder) {
    const auto line = firstLine(folder / "cpu.max");
    if (!line) return std::nullopt;
    std::istringstream fields(*line);
    std::string quota;
    double period = 0;
    // "max" means no quota in this folder only; a parent folder may still set one.
    if (!(fields >> quota >> period) || quota == "max") return std::nullopt;
    try {
        return coresOf(std::stod(quota), period);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// v1: cpu.cfs_quota_us, -1 for none, over cpu.cfs_period_us.
std::optional<size_t> limitV1(const fs::path& folder) {
    const auto quota = firstLine(folder / "cpu.cfs_quota_us");
    const auto period = firstLine(folder / "cpu.cfs_period_us");
    if (!quota || !period) return std::nullopt;
    try {
        return coresOf(std::stod(*quota), std::stod(*period));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The smallest limit from the cgroup's folder up to the mount's root. A
// container often sees its own cgroup as the root, while the path names the
// host's: folders that are not there are passed over.
template <typename Limit>
std::optional<size_t> smallestUpTo(const fs::path& mount, const fs::path& cgroup, Limit limit) {
    std::optional<size_t> smallest;
    // Without its leading slash the path is appended to the mount; joining an absolute path would
    // replace the mount instead.
    fs::path at = cgroup.relative_path();
    for (;;) {
        // For /a/b this tries a/b, a and then the mount itself. The empty path is tested after the
        // read so that the root's own limit counts.
        keepSmaller(smallest, limit(mount / at));
        if (at.empty()) return smallest;
        at = at.parent_path();
    }
}

bool namesCpu(std::string_view controllers) {
    while (!controllers.empty()) {
        const size_t comma = controllers.find(',');
        // Compares whole names, so "cpuset" does not match: "cpuacct,cpu" fails on its first name
        // and matches on its second.
        if (controllers.substr(0, comma) == "cpu") return true;
        if (comma == std::string_view::npos) break;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::optional<size_t> cgroupCpuLimit(std::string_view cgroups, const fs::path& root) {
    std::optional<size_t> smallest;
    std::istringstream lines{std::string(cgroups)};
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        // With no first colon the search is skipped, because npos + 1 would wrap to 0.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        const fs::path cgroup = line.substr(second + 1);
        // "0::/a" is a v2 line. "4:cpu,cpuacct:/a" is v1, read under root/"cpu,cpuacct".
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            keepSmaller(smallest, smallestUpTo(root, cgroup, limitV2));
        } else if (namesCpu(controllers)) {
            keepSmaller(smallest, smallestUpTo(root / std::string(controllers), cgroup, limitV1));
        }
    }
    return smallest;
}

size_t usableCores() {
    // hardware_concurrency() may give 0 when it does not know.
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // When the call fails, as it does where the kernel's CPU mask is larger than cpu_set_t, the
    // hardware count stands.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        cores = static_cast<size_t>(CPU_COUNT(&allowed));
    std::ifstream in("/proc/self/cgroup");
    const std::string cgroups{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const auto limit = cgroupCpuLimit(cgroups, "/sys/fs/cgroup"))
        cores = std::min(cores, *limit);
    return cores;
}
