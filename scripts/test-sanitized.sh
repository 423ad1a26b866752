#!/usr/bin/env bash
# The sanitizer configuration of CI: builds the whole tree with AddressSanitizer
# and UBSan (g++, tests on, benchmarks off) into ./build-asan (or $BUILD_DIR) and
# runs every test under a virtual display, as scripts/test.sh does.
# Extra arguments go to ctest (for example -R sandbox).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-asan}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DQUILLO_SANITIZE=ON -DQUILLO_BUILD_TESTS=ON \
  -DQUILLO_BUILD_BENCH=OFF -DQUILLO_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Any error stops the test that hit it; leaks of the libraries we link but do
# not own (Qt, fontconfig, Chromium) are suppressed by name, ours are not.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
