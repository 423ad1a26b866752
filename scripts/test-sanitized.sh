#!/usr/bin/env bash
# The sanitizer configuration of CI: builds the whole tree with AddressSanitizer
# and UBSan (g++, tests on, benchmarks off) into ./build-asan (or $BUILD_DIR) and
# runs every test under a virtual display, as scripts/test.sh does.
# Extra arguments go to both ctest runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-asan}"
BUILD_DIR="$build" "$root/scripts/install-deps.sh"
. "$root/scripts/test-env.sh"
cmake -S "$root" -B "$build" -G Ninja -DQUILLO_SANITIZE=ON -DQUILLO_BUILD_TESTS=ON -DQUILLO_WERROR=ON \
  -DQUILLO_BUILD_BENCH=OFF -DQUILLO_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
checks="detect_stack_use_after_return=1:check_initialization_order=1"
cd "$build"
run() { xvfb-run -a -s "-screen 0 1600x1000x24" \
          ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"; }
status=0

# Everything without a browser view: every check, leaks included.
ASAN_OPTIONS="$checks:detect_leaks=1" run -E '_tst_' "$@" || status=1

# The window tests (QtTest programs, named <folder>_tst_<Name>) host Chromium
# (Qt WebEngine), which is not built for ASan: it frees objects with a sized
# delete of another type, and Mesa's swrast driver, unloaded before exit, leaves
# allocations LeakSanitizer can neither name nor suppress. These two checks are
# off here; overflows, use after free and undefined behaviour still stop the test.
ASAN_OPTIONS="$checks:detect_leaks=0:new_delete_type_mismatch=0" run -R '_tst_' "$@" ||
  status=1
exit "$status"
