#!/usr/bin/env bash
# The compositor's speed and memory: the in-process benchmark (ten layers of
# 4000 x 3000 drawn into 8-bit samples, peak heap against the composite plus
# one layer), then the whole process on one core: quarnel-render converting
# the same document saved without a real composite, beside ImageMagick's
# "convert doc.psd -flatten", with their peak memory and how far apart
# their pictures are.
#
#   scripts/run-compositor-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR defaults to build-bench (a Release build), WORK_DIR to a new
# folder in /dev/shm. IMAGEMAGICK names ImageMagick's converter when it is
# not "convert" on PATH; CORE the one core to run on (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-bench}
work=${2:-$(mktemp -d /dev/shm/quarnel-compositor-bench.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
core=${CORE:-0}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCH=ON -DQUARNEL_GUI=OFF \
  -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=OFF >/dev/null
cmake --build "$build_dir" --parallel --target quarnel_compositor_bench quarnel_compositor_picture quarnel-render

echo "=== the compositor alone, on core $core"
taskset -c "$core" "$build_dir/bench/quarnel_compositor_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true

doc="$work/layered_rgb_4000x3000.psd"
"$build_dir/bench/quarnel_compositor_picture" "$doc"
echo "=== the whole process on core $core: $(du -h "$doc" | cut -f1) file of 10 layers"

# Best of three runs: seconds and peak resident kilobytes.
best() {
  local label=$1
  shift
  local best_time="" best_memory=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" taskset -c "$core" "$@" >/dev/null 2>&1
    read -r seconds kilobytes <"$work/time"
    if [ -z "$best_time" ] || awk "BEGIN { exit !($seconds < $best_time) }"; then
      best_time=$seconds
      best_memory=$kilobytes
    fi
  done
  printf '%-12s %6.2f s  %7d KB peak\n' "$label" "$best_time" "$best_memory"
  echo "$best_time" >"$work/$label.seconds"
}

best quarnel "$build_dir/tools/quarnel-render" "$doc" "$work/quarnel.bmp"
magick=${IMAGEMAGICK:-$(command -v convert || true)}
if [ -z "$magick" ]; then
  echo "ImageMagick is not installed: it is left out."
  exit 0
fi
MAGICK_THREAD_LIMIT=1 best imagemagick "$magick" "$doc" -flatten "$work/imagemagick.bmp"
awk -v q="$(cat "$work/quarnel.seconds")" -v m="$(cat "$work/imagemagick.seconds")" \
  'BEGIN { printf "quarnel / imagemagick: %.2f (target below 1)\n", q / m }'
# Mean absolute difference of the two pictures, in levels of 255.
compare=$(command -v compare || true)
if [ -n "$compare" ]; then
  error=$("$compare" -metric MAE "$work/quarnel.bmp" "$work/imagemagick.bmp" null: 2>&1 || true)
  awk -v e="$error" 'BEGIN { split(e, p, /[()]/); printf "mean difference from ImageMagick: %.3f levels\n", p[2] * 255 }'
fi
