#pragma once

#include <cstdint>

// A number no other object of the process was given, even one made where an
// earlier one was: what a thread's cache keys on to tell owners apart.
std::uint64_t nextInstanceSerial();
