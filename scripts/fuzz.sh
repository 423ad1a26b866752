#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in ./build-fuzz
# (or $FUZZ_BUILD_DIR) and runs every target for SECONDS (default 20), all at
# once. Fails when any target reports a finding; its input is kept under
# <build>/fuzz-work/<target>/findings/. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

runtime="$(clang++ -print-runtime-dir 2>/dev/null || true)"
if ! command -v clang++ >/dev/null || [ ! -e "$runtime/libclang_rt.fuzzer-x86_64.a" ]; then
  "$root/scripts/install-deps.sh"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUILLO_BUILD_FUZZ=ON -DQUILLO_WERROR=ON \
  -DQUILLO_BUILD_TESTS=OFF -DQUILLO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quillo_fuzzers --parallel "$(nproc)"

work="$build/fuzz-work"
mkdir -p "$work"
declare -A pids
for binary in "$build"/bin/fuzz_*; do
  name="${binary##*/fuzz_}"
  mkdir -p "$work/$name"
  "$root/fuzz/run-fuzzer.sh" "$binary" "$name" "$work" "$seconds" >"$work/$name/log.txt" 2>&1 &
  pids[$name]=$!
done

failed=0
printf '%-16s %-8s %12s %8s %6s %7s\n' target result executions exec/s cov corpus
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
  result=ok
  wait "${pids[$name]}" || { result=FINDING; failed=1; }
  log="$work/$name/log.txt"
  # A log may hold none of these (a target killed by the kernel, say): the
  # row still gets printed, with "?" where a figure is missing.
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1 || true)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -1 || true)"
  cov="$( (grep -o 'cov: [0-9]*' "$log" 2>/dev/null || true) | tail -1 | cut -d' ' -f2)"
  corpus="$(find "$work/$name/corpus" -type f 2>/dev/null | wc -l || true)"
  printf '%-16s %-8s %12s %8s %6s %7s\n' "$name" "$result" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$corpus"
  if [ "$result" != ok ]; then
    report="$(grep -m1 -A3 -E 'property broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" 2>/dev/null || true)"
    if [ -z "$report" ]; then
      report="no report in its log; the last lines:
$(tail -n 3 "$log" 2>/dev/null || true)"
    fi
    printf '%s\n' "$report" | sed 's/^/    /'
    ls "$work/$name/findings/" 2>/dev/null | sed "s|^|    $work/$name/findings/|" || true
  fi
done
exit "$failed"
