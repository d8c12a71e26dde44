#!/usr/bin/env bash
# Builds the viewer's paint benchmark in Release in its own folder
# (build-paint-bench, or the folder given as $1) and runs it: one resize
# frame of a 4096 x 4096, an 8000 x 6000 and a 1000 x 750 picture into a
# 1920 x 1080 window, on Qt's offscreen platform. The target is 8 ms a frame
# of wall time; `taskset -c 0` before the program shows one core's figure.
# Extra arguments go to the paint benchmark. Then the stretch alone, split
# into reading the picture and the arithmetic (bench/StretchBenchmark.cpp),
# on one core.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-paint-bench}
shift || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCH=ON -DQUARNEL_TESTS=OFF \
  -DQUARNEL_WERROR=OFF
cmake --build "$build_dir" --target quarnel_paint_bench quarnel_stretch_bench --parallel
"$build_dir/bench/quarnel_paint_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
taskset -c "$core" "$build_dir/bench/quarnel_stretch_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
