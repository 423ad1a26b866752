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

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUILLO_BUILD_FUZZ=ON \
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
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  corpus="$(find "$work/$name/corpus" -type f | wc -l)"
  printf '%-16s %-8s %12s %8s %6s %7s\n' "$name" "$result" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$corpus"
  if [ "$result" != ok ]; then
    grep -m1 -A3 -E 'property broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | sed 's/^/    /'
    ls "$work/$name/findings/" | sed "s|^|    $work/$name/findings/|"
  fi
done
exit "$failed"
