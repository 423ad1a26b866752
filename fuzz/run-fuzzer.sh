#!/usr/bin/env bash
# Runs one fuzz target for a while on a working copy of its seed corpus.
#   run-fuzzer.sh BINARY NAME WORK_ROOT SECONDS [libFuzzer options...]
# The working corpus lives in WORK_ROOT/NAME/corpus and grows from run to run;
# the committed seeds are only copied from. Crash, timeout and leak inputs land
# in WORK_ROOT/NAME/findings/. The exit status is libFuzzer's: 0 means no finding.
set -euo pipefail
binary="$1" name="$2" work="$3/$2" seconds="$4"
shift 4
here="$(cd "$(dirname "$0")" && pwd)"

mkdir -p "$work/corpus" "$work/findings"
cp -n "$here/corpus/$name/"* "$work/corpus/" 2>/dev/null || true

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
         -artifact_prefix="$work/findings/")
[ -f "$here/dict/$name.dict" ] && options+=(-dict="$here/dict/$name.dict")
[ -f "$here/$name.args" ] && read -r -a extra < "$here/$name.args" && options+=("${extra[@]}")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$binary" "${options[@]}" "$@" "$work/corpus"
