#include <gtest/gtest.h>
#include <sched.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "sandbox/UsableCores.h"

namespace {

// usableCores() on a thread allowed only the first `count` of the cores it may use now.
size_t coresWhenAllowed(int count) {
    size_t seen = 0;
    std::thread([&] {
        cpu_set_t now;
        CPU_ZERO(&now);
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (!CPU_ISSET(cpu, &now)) continue;
            CPU_SET(cpu, &fewer);
            ++taken;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
        seen = usableCores();
    }).join();
    return seen;
}

}  // namespace

// A sandbox started under taskset or in a container's cpuset runs its loops
// on the cores it has, not on every core of the machine.
TEST(UsableCores, CountsTheCoresTheThreadMayRunOn) {
    const size_t all = usableCores();
    ASSERT_GE(all, 1u);
    EXPECT_EQ(coresWhenAllowed(1), 1u);
    if (all >= 2) {
        EXPECT_EQ(coresWhenAllowed(2), 2u);
    }
}

namespace {

struct QuotaCase {
    const char* what;
    const char* cgroups;                                     // /proc/self/cgroup
    std::vector<std::pair<const char*, const char*>> files;  // under the mount root
    std::optional<size_t> cores;
};

}  // namespace

// A sandbox in a container with a CPU quota (docker --cpus) runs as many
// loops as the quota gives it cores, not as many as the host has.
TEST(UsableCores, ReadsTheCgroupCpuQuota) {
    const std::vector<QuotaCase> cases = {
        {"v2, no quota", "0::/box\n", {{"box/cpu.max", "max 100000\n"}}, std::nullopt},
        {"v2, two cores", "0::/box\n", {{"box/cpu.max", "200000 100000\n"}}, 2},
        {"v2, a part of a core is a core", "0::/box\n", {{"box/cpu.max", "150000 100000"}}, 2},
        {"v2, less than one core", "0::/box\n", {{"box/cpu.max", "20000 100000\n"}}, 1},
        {"v2, the quota of a parent folder",
         "0::/a/b\n",
         {{"a/cpu.max", "300000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}},
         3},
        {"v2, the smaller of parent and child",
         "0::/a/b\n",
         {{"a/cpu.max", "400000 100000\n"}, {"a/b/cpu.max", "200000 100000\n"}},
         2},
        {"v2, a host path the container does not see: its root",
         "0::/host/slice/container\n",
         {{"cpu.max", "100000 100000\n"}},
         1},
        {"v1, cpu with cpuacct",
         "4:memory:/x\n3:cpu,cpuacct:/x\n",
         {{"cpu,cpuacct/x/cpu.cfs_quota_us", "300000\n"},
          {"cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v1, no quota",
         "1:cpu:/\n",
         {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1, cpuacct alone is not cpu",
         "2:cpuacct:/\n",
         {{"cpuacct/cpu.cfs_quota_us", "100000\n"}, {"cpuacct/cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"files that say nothing sensible",
         "0::/box\n",
         {{"box/cpu.max", "lots 0\n"}},
         std::nullopt},
        {"a quota past any machine", "0::/box\n", {{"box/cpu.max", "1e300 1\n"}}, std::nullopt},
        {"an endless quota", "0::/box\n", {{"box/cpu.max", "inf 100000\n"}}, std::nullopt},
        {"no cgroup at all", "", {}, std::nullopt},
    };
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        for (const auto& [path, text] : c.files) {
            const std::filesystem::path file = root / path;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
        EXPECT_EQ(cgroupCpuLimit(c.cgroups, root), c.cores);
    }
}
