#pragma once

#include <atomic>
#include <cstdint>

// Tells objects apart for as long as the process runs, even one made where an
// earlier one was: what a thread keeps of one is known for its own.
inline std::uint64_t nextInstanceSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
