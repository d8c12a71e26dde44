#!/usr/bin/env bash
# A document drawn from its layers against ImageMagick's flattening of the
# same file, on one core: a 4000 x 3000 RGB document of ten layers saved
# without a real composite, converted to BMP by quarnel-render and by
# "convert doc.psd -flatten", with wall times and peak memory of each.
#
#   scripts/run-layer-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR defaults to build-bench (a Release build), WORK_DIR to a new
# folder in /dev/shm. IMAGEMAGICK names ImageMagick's converter when it is
# not "magick" or "convert" on PATH. RUNS sets the runs of each (default 3;
# the best is kept).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-bench}
work=${2:-$(mktemp -d /dev/shm/quarnel-layer-bench.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCH=ON -DQUARNEL_GUI=OFF \
  -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=OFF >/dev/null
cmake --build "$build_dir" --parallel --target quarnel-render quarnel_layered_picture
"$build_dir/bench/quarnel_layered_picture" "$work/layered.psd"
echo "document: $(du -h "$work/layered.psd" | cut -f1), 4000 x 3000, 10 layers, no real composite"

# best TIME and its peak memory over the runs: "SECONDS KIB"
measure() {
  local best="" best_kib=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" taskset -c 0 "$@" >/dev/null 2>&1
    read -r seconds kib <"$work/time"
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" = 1 ]; then
      best=$seconds
      best_kib=$kib
    fi
  done
  echo "$best $best_kib"
}

read -r q_seconds q_kib <<<"$(measure "$build_dir/tools/quarnel-render" "$work/layered.psd" "$work/quarnel.bmp")"
"$build_dir/tools/quarnel-render" "$work/layered.psd" "$work/quarnel.bmp"
printf 'quarnel-render      %6.2f s  %8d KiB peak\n' "$q_seconds" "$q_kib"

magick=${IMAGEMAGICK:-$(command -v magick || command -v convert || true)}
if [ -z "$magick" ] || ! "$magick" -version 2>/dev/null | grep -q ImageMagick; then
  echo "ImageMagick is not installed: it is left out."
  exit 0
fi
read -r m_seconds m_kib <<<"$(measure "$magick" "$work/layered.psd" -flatten "$work/magick.bmp")"
printf 'ImageMagick         %6.2f s  %8d KiB peak\n' "$m_seconds" "$m_kib"
echo "ratio (ImageMagick / quarnel-render): $(echo "scale=2; $m_seconds / $q_seconds" | bc)"
