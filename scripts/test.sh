#!/usr/bin/env bash
# Installs what the project needs, builds it, runs every test under a virtual
# display, then gives each fuzz target a short run (clang, ASan + UBSan).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/install-deps.sh"
. "$root/scripts/test-env.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"
(cd "$build" && xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
"$root/scripts/fuzz.sh" "${QUILLO_FUZZ_SECONDS:-10}"
