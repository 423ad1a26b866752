#!/usr/bin/env bash
# Installs what the project needs, builds a Release tree and runs every
# benchmark, then prints one table: each figure against its reference measured
# in this same run, with its goal. Takes a few minutes.
#   BUILD_DIR   build folder (default ./build-bench)
#   BENCH_JOBS  parallel build jobs (default: all cores)
# Raw output of each benchmark stays in $BUILD_DIR/bench-results/.
# Exit status 1 when a goal is missed or a benchmark could not run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# No session bus, as in the tests: the D-Bus library would otherwise start
# ("autolaunch") a session daemon for each program start and leave it running.
. "$root/scripts/test-env.sh"
build="${BUILD_DIR:-$root/build-bench}"
out="$build/bench-results"
bin="$build/bin"
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*.log

step() { printf '%s ... ' "$1" >&2; }
done_in() { printf 'done (%ss)\n' "$1" >&2; }

step "Installing dependencies (log: $out/install-deps.log)"
start=$SECONDS
if ! "$root/scripts/install-deps.sh" >"$out/install-deps.log" 2>&1; then
    echo "failed:" >&2
    tail -n 20 "$out/install-deps.log" >&2
    exit 1
fi
done_in $((SECONDS - start))

step "Configuring a Release tree in $build (log: $out/build.log)"
start=$SECONDS
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLO_WERROR=ON >"$out/build.log" 2>&1; then
    echo "failed:" >&2
    tail -n 40 "$out/build.log" >&2
    exit 1
fi
done_in $((SECONDS - start))

# Each benchmark is built on its own: one that fails to build (its rows then
# fail) does not keep the others from running, nor does an old binary run.
built() {
    cmake --build "$build" --parallel "${BENCH_JOBS:-$(nproc)}" --target "$@" >>"$out/build.log" 2>&1
}

# Runs a benchmark if it was built; one that fails leaves its rows marked in the table.
run() {
    local name="$1" targets="$2"
    shift 2
    step "Running $name (log: $out/$name.log)"
    # shellcheck disable=SC2086
    if ! built $targets; then
        echo "not built; see $out/build.log" >&2
        return
    fi
    local start=$SECONDS
    if "$@" >"$out/$name.log" 2>&1; then
        done_in $((SECONDS - start))
    else
        echo "failed with status $? after $((SECONDS - start))s" >&2
    fi
}

json() { echo "--benchmark_out=$out/$1.json" --benchmark_out_format=json; }

run upload "bench_upload bench_postpic" "$bin/bench_upload" --size-mb=256,1024 --reps=9
run http bench_http "$bin/bench_http" $(json http)
run text bench_text "$bin/bench_text" --benchmark_filter='PlainPcre2JitReference|TableExtract' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true $(json text)
run codec bench_codec "$bin/bench_codec" --benchmark_enable_random_interleaving=true $(json codec)
# Dictionary building and form text: many repetitions, interleaved with their references.
aggregated=(--benchmark_repetitions=15 --benchmark_report_aggregates_only=true
    --benchmark_enable_random_interleaving=true)
run dictionary bench_dictionary "$bin/bench_dictionary" "${aggregated[@]}" $(json dictionary)
run postcontent bench_postcontent "$bin/bench_postcontent" "${aggregated[@]}" $(json postcontent)
run startup bench_startup xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/bench_startup" --runs=9
# --- sandbox: wrk against nginx and a trivial server, crowds, slow clients; timeline reads; a kill mid-load ---
run sandbox_load bench_sandbox_load "$bin/bench_sandbox_load" --reps=3 --seconds=4
run sandbox_timeline bench_sandbox_timeline "$bin/bench_sandbox_timeline" --reps=5
run sandbox_kill bench_sandbox_kill "$bin/bench_sandbox_kill" --reps=3
# --- end of the sandbox block ---

# ---- Long answers in the result and conversion boxes (bench/bigtext) ----
# Each figure in a process of its own; a bare control still busy after 20 s is stopped.
run bigtext bench_bigtext xvfb-run -a -s "-screen 0 1920x1080x24" "$bin/bench_bigtext" --timeout=20
# ---- end of bench/bigtext ----

# ---- request log (reqlog): upload and 100 MB answer, log on against off ----
run reqlog_upload bench_reqlog_upload "$bin/bench_reqlog_upload" --size-mb=256 --reps=15
run reqlog_answer bench_reqlog_answer xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$bin/bench_reqlog_answer" --size-mb=100 --reps=3
# ---- end of request log ----

# ---- documentation view (bench/docview) ----
run docview "bench_docview docview_view" xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$bin/bench_docview" --runs=3 --sizes=1,5,20
# ---- end of documentation view ----

echo >&2
python3 "$root/bench/report.py" "$out"
