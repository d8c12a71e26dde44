#!/usr/bin/env bash
# Builds the benchmarks in Release in their own folder (build-bench, or the
# folder given as $1) and runs them once: the whole load of generated
# pictures beside stb_image, then a summary of nanoseconds a pixel, ratios,
# growth and peak memory against their targets. Extra arguments go to the
# benchmark (e.g. --benchmark_filter=rgb8). Needs the packages that
# scripts/setup.sh installs (libbenchmark-dev, libstb-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-bench}
shift || true

# Warnings are held to account by the test builds; a Release build only
# measures.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCH=ON -DQUARNEL_GUI=OFF \
  -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=OFF
cmake --build "$build_dir" --target quarnel_bench --parallel
# Ten repetitions a picture; the summary compares the best of them and
# gives their median and worst, so that an unsteady load shows.
"$build_dir/bench/quarnel_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
