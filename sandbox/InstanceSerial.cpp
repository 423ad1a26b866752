/*
 * Gives each caller the next number from one process-wide atomic counter.
 */
#include "sandbox/InstanceSerial.h"

#include <atomic>

std::uint64_t nextInstanceSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
