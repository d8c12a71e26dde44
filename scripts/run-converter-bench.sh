#!/usr/bin/env bash
# The whole converter against its peers, process by process: BMP and PNG of
# a 4096 x 4096 and a 4000 x 3000 picture by quarnel-render, by stb_image
# (with stb_image_write) and by ImageMagick where it is installed, with the
# output sizes and a check that the pixels agree; Lab against RGB pictures
# of the same samples; a batch of 300 files with -j against a shell loop of
# single conversions; the PNG writer's peak memory; a thumbnail of an
# 8000 x 6000 photo against vipsthumbnail (Debian's libvips-tools) on the
# same pixels as PPM; then the converter's stages (PNG filters, the PNG
# writer's levels and threads, thumbnail scaling) on the 4000 x 3000
# picture.
#
#   scripts/run-converter-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR defaults to build-bench (a Release build), WORK_DIR to a new
# folder in /dev/shm, a memory file system, so that the disk does not
# decide the times. IMAGEMAGICK names ImageMagick's converter when it is not
# "magick" or "convert" on PATH. Times come from hyperfine when it is
# installed (best of the runs, with their median and worst beside it),
# otherwise from one timed run each.
# STAGES=0 leaves out the stage benchmark, which takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-bench}
work=${2:-$(mktemp -d /dev/shm/quarnel-converter-bench.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCH=ON -DQUARNEL_GUI=OFF \
  -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=OFF >/dev/null
cmake --build "$build_dir" --parallel --target quarnel-render quarnel_converter_pictures quarnel_stb_convert \
  quarnel_converter_check quarnel_converter_bench quarnel_imagefile_bench
quarnel=$(realpath "$build_dir/tools/quarnel-render")
stb=$(realpath "$build_dir/bench/quarnel_stb_convert")
check=$(realpath "$build_dir/bench/quarnel_converter_check")

magick=${IMAGEMAGICK:-$(command -v magick || command -v convert || true)}
if [ -z "$magick" ]; then
  echo "ImageMagick is not installed: it is left out."
fi

echo "Writing the pictures into $work ..."
"$build_dir/bench/quarnel_converter_pictures" "$work"

# seconds COMMAND...: the best time of the runs, in seconds; the median and
# the worst go to standard error beside it.
seconds() {
  if command -v hyperfine >/dev/null; then
    hyperfine --shell=none --style none --warmup 1 --runs "${RUNS:-5}" --export-json "$work/time.json" "$*" \
      >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; return 1; }
    python3 - "$work/time.json" <<'PY'
import json, statistics, sys
times = json.load(open(sys.argv[1]))["results"][0]["times"]
print("%.3f" % min(times))
print("  %d runs: best %.3f s, median %.3f s, worst %.3f s (worst / median %.2f)"
      % (len(times), min(times), statistics.median(times), max(times), max(times) / statistics.median(times)),
      file=sys.stderr)
PY
  else
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    python3 -c "print('%.3f' % ($end - $start))"
  fi
}

row() { printf '%-34s %-12s %9s s %12s bytes %s\n' "$@"; }

# peak_mib COMMAND...: the largest resident size of one run, in MiB.
peak_mib() {
  /usr/bin/time -o "$work/peak" -f %M "$@" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' "$work/peak"
}
have_time=$([ -x /usr/bin/time ] && echo 1 || echo 0)

for picture in photo_rgb_rle_4096 smooth_rgb_rle_4000x3000; do
  input="$work/$picture.psd"
  for format in bmp png; do
    echo
    echo "== $picture to $format"
    q_time=$(seconds "$quarnel" -q "$input" "$work/quarnel.$format")
    row "$picture" quarnel-render "$q_time" "$(stat -c %s "$work/quarnel.$format")"
    s_time=$(seconds "$stb" "$input" "$work/stb.$format")
    row "$picture" stb_image "$s_time" "$(stat -c %s "$work/stb.$format")"
    python3 -c "print('  quarnel-render / stb_image: %.3f' % ($q_time / $s_time))"
    if [ -n "$magick" ]; then
      m_time=$(RUNS=3 seconds "$magick" "$input" "$work/magick.$format")
      row "$picture" ImageMagick "$m_time" "$(stat -c %s "$work/magick.$format")"
      target=""
      [ "$picture/$format" = photo_rgb_rle_4096/png ] && target=" (target <= 0.06)"
      python3 -c "print('  quarnel-render / ImageMagick: %.3f$target' % ($q_time / $m_time))"
    fi
    if [ "$format" = bmp ]; then
      # Same pixel rows after the 54 header bytes (stb's header has no resolution).
      if cmp -s <(tail -c +55 "$work/quarnel.bmp") <(tail -c +55 "$work/stb.bmp"); then
        echo "  BMP pixels identical to stb_image's"
      else
        echo "  BMP pixels DIFFER from stb_image's"
      fi
    else
      "$check" "$work/quarnel.png" "$work/stb.bmp" | sed 's/^/  /' || true
    fi
  done
done

echo
echo "== Lab against RGB, the same samples, whole process to BMP"
for side in 1024 2048; do
  rgb_time=$(RUNS=10 seconds "$quarnel" -q "$work/smooth_rgb_rle_$side.psd" "$work/rgb.bmp")
  lab_time=$(RUNS=10 seconds "$quarnel" -q "$work/smooth_lab_rle_$side.psd" "$work/lab.bmp")
  python3 -c "print('  %d x %d: RGB %s s, Lab %s s, Lab / RGB %.2f (target <= 2)' % ($side, $side, '$rgb_time', '$lab_time', $lab_time / $rgb_time))"
done

if [ "$have_time" = 1 ]; then
  echo
  echo "== peak memory of the 4096 x 4096 photo to PNG, over the process floor and the 48 MiB bitmap"
  floor=$(peak_mib "$quarnel" --version)
  png_peak=$(peak_mib "$quarnel" -q "$work/photo_rgb_rle_4096.psd" "$work/peak.png")
  python3 -c "print('  floor %s MiB, peak %s MiB: %.1f MiB over both (target <= 32)' % ('$floor', '$png_peak', $png_peak - $floor - 48))"
fi

if command -v vipsthumbnail >/dev/null; then
  echo
  echo "== -s 256 of the 8000 x 6000 photo against vipsthumbnail on the same pixels as PPM"
  "$quarnel" -q "$work/photo_rgb_rle_8000x6000.psd" "$work/photo8000.bmp"
  python3 - "$work/photo8000.bmp" "$work/photo8000.ppm" <<'PPM'
import struct, sys
bmp = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", bmp, 10)
width, height = struct.unpack_from("<ii", bmp, 18)
stride = (width * 3 + 3) & ~3
with open(sys.argv[2], "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height - 1, -1, -1):  # bottom-up rows of blue, green, red
        bgr = bmp[offset + y * stride : offset + y * stride + width * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        out.write(rgb)
PPM
  rm -f "$work/photo8000.bmp"
  t_time=$(seconds "$quarnel" -q -s 256 "$work/photo_rgb_rle_8000x6000.psd" "$work/thumb.png")
  v_time=$(seconds vipsthumbnail "$work/photo8000.ppm" -s 256 -o "$work/vips-thumb.png")
  echo "  quarnel-render -s 256: $t_time s; vipsthumbnail: $v_time s"
  python3 -c "print('  quarnel-render / vipsthumbnail: %.3f (target <= 0.5)' % ($t_time / $v_time))"
  if [ "$have_time" = 1 ]; then
    echo "  peak of quarnel-render -s 256: $(peak_mib "$quarnel" -q -s 256 "$work/photo_rgb_rle_8000x6000.psd" \
      "$work/thumb.png") MiB (target <= 64)"
  fi
  rm -f "$work/photo8000.ppm"
else
  echo
  echo "vipsthumbnail is not installed (Debian's libvips-tools): the thumbnail comparison is left out."
fi

echo
echo "== batch of $(ls "$work/batch" | wc -l) files, 800 x 600, to PNG"
mkdir -p "$work/batch-out" "$work/loop-out"
batch_time=$(RUNS=3 seconds "$quarnel" -q -o "$work/batch-out" "$work"/batch/*.psd)
cat >"$work/loop.sh" <<LOOP
for f in "$work"/batch/*.psd; do
  "$quarnel" -q "\$f" "$work/loop-out/\$(basename "\$f" .psd).png"
done
LOOP
loop_time=$(RUNS=3 seconds bash "$work/loop.sh")
echo "  -j (one per processor, $(nproc)): $batch_time s; shell loop: $loop_time s"
python3 -c "print('  speed-up: %.1f times' % ($loop_time / $batch_time))"
if diff -r "$work/batch-out" "$work/loop-out" >/dev/null; then
  echo "  every output identical to the single conversion's"
else
  echo "  outputs DIFFER from the single conversions"
fi

if [ "${STAGES:-1}" != 0 ]; then
  echo
  echo "== stages on the 4000 x 3000 picture"
  "$build_dir/bench/quarnel_converter_bench" "$work/smooth_rgb_rle_4000x3000.psd"
  "$quarnel" -q "$work/smooth_rgb_rle_4000x3000.psd" "$work/smooth.bmp"
  "$build_dir/bench/quarnel_imagefile_bench" "$work/smooth.bmp"
fi
