#!/usr/bin/env bash
# A bounded run of the load fuzzer: builds it with clang, writes the
# project's own sample files as seeds, adds the shared PSD corpus when it is
# there, and fuzzes for QUARNEL_FUZZ_SECONDS (120 by default). Any crash,
# sanitizer report, leak, timeout or excessive allocation fails the run; the
# input that caused it is kept in BUILD_DIR/fuzz-findings.
#
#   scripts/run-fuzz.sh [BUILD_DIR]        (default build-fuzz)
#
# Environment: QUARNEL_FUZZ_SECONDS, QUARNEL_FUZZ_WORKERS (default: 2 on a
# machine of 4 cores or more, else 1), QUARNEL_CORPUS_DIR (default
# ../shared/psd-corpus).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-fuzz}
seconds=${QUARNEL_FUZZ_SECONDS:-120}
cores=$(nproc)
workers=${QUARNEL_FUZZ_WORKERS:-$(( cores >= 4 ? 2 : 1 ))}
corpus_dir=${QUARNEL_CORPUS_DIR:-../shared/psd-corpus}

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja \
  -DQUARNEL_FUZZ=ON -DQUARNEL_GUI=OFF -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=ON >/dev/null
cmake --build "$build_dir" --parallel --target quarnel_load_fuzzer quarnel_fuzz_seeds
build_dir=$(cd "$build_dir" && pwd)
source_dir=$(pwd)

# The working corpus and the seeds live outside the project and go away
# with the run.
work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/seeds" "$work/tmp"
"$build_dir/fuzz/quarnel_fuzz_seeds" "$work/seeds"
seed_dirs=("$work/seeds")
if [ -d "$corpus_dir" ]; then
  corpus_dir=$(cd "$corpus_dir" && pwd)
  for folder in "$corpus_dir"/*/; do
    seed_dirs+=("$folder")
  done
else
  echo "run-fuzz: no shared corpus at $corpus_dir; seeding with the sample files only"
fi

findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
findings=$(cd "$findings" && pwd)

# Fork mode with nothing ignored: the first crash, sanitizer report, leak,
# timeout or out-of-memory ends the run with a failure. Inputs are capped at 64 KiB,
# which keeps the executions fast; the large corpus files then seed their
# sections without their full pictures, which the sample files cover.
status=0
(
  cd "$work"
  TMPDIR="$work/tmp" \
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build_dir/fuzz/quarnel_load_fuzzer" \
    -fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -dict="$source_dir/fuzz/psd.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    corpus "${seed_dirs[@]}"
) 2>"$work/fuzz.log" || status=$?

grep -E '^(INFO: fuzzed for|#[0-9]+: cov:|stat::|==[0-9]+==ERROR|SUMMARY)' "$work/fuzz.log" | tail -n 12 || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/fuzz.log"
  echo "run-fuzz: FAILED (status $status); the input is in $findings" >&2
  echo "run-fuzz: replay it with $build_dir/fuzz/quarnel_load_fuzzer FILE" >&2
  exit 1
fi
echo "run-fuzz: no findings in ${seconds}s with $workers worker(s)"
