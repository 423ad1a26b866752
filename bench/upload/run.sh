#!/usr/bin/env bash
# Builds the upload benchmark into ./build (or $BUILD_DIR) and runs it:
# 256 MiB and 1 GiB, five rounds of curl -F and Postpic in turn.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_upload bench_postpic
exec "$build/bin/bench_upload" --size-mb="${SIZES_MB:-256,1024}" --reps="${REPS:-5}" "$@"
