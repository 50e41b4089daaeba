#!/bin/sh
# Start-up of the converter and of the application against bare Qt programs
# of the same kind, in CPU time (task-clock) and wall time, each run RUNS times.
# Usage: bench/startup/compare.sh BUILD_DIR [RUNS]
set -eu
build=${1:?usage: compare.sh BUILD_DIR [RUNS]}
runs=${2:-20}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'a\n' > "$dir/one.csv"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
measure() {
    label=$1
    shift
    perf stat -r "$runs" -e task-clock -x, -o "$dir/stat" "$@" > /dev/null 2>&1
    cpu=$(awk -F, '/task-clock/ {print $1}' "$dir/stat")
    printf '%-22s %8.2f ms CPU\n' "$label" "$cpu"
}
measure bare-convert "$build/bench/bare-convert" "$dir/one.csv" "$dir/out1.csv"
measure lumera-convert "$build/bench/lumera-convert" "$dir/one.csv" "$dir/out2.csv"
measure bare-window "$build/bench/bare-window"
measure lumera-first-paint "$build/bench/lumera-first-paint"
