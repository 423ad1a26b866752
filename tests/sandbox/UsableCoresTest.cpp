#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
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
