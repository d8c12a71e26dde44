#!/usr/bin/env bash
# A bounded run of every fuzzer, one after another, each for its share of
# QUARNEL_FUZZ_SECONDS (120 by default): builds them with clang, writes the
# seeds (the project's sample files, the shared PSD corpus when it is there,
# the compiled resources and their dialog templates, simple texts) and
# fuzzes. Any crash, sanitizer report, leak, timeout or excessive allocation
# fails the run; the input that caused it is kept in BUILD_DIR/fuzz-findings.
# At the end, a line a target with its executions and coverage.
#
#   scripts/run-fuzz.sh [BUILD_DIR]        (default build-fuzz)
#
# Environment: QUARNEL_FUZZ_SECONDS, QUARNEL_FUZZ_WORKERS (default: 2 on a
# machine of 4 cores or more, else 1), QUARNEL_CORPUS_DIR (default
# ../shared/psd-corpus), QUARNEL_FUZZ_ONLY (run only the target of that name).
set -euo pipefail
cd "$(dirname "$0")/.."

# One line a target, the load first: the name (fuzz/CMakeLists.txt's
# quarnel_fuzzer NAME), its share of the time, its seeds (a kind the seed
# writer writes, or "none"), its dictionary in fuzz/ ("-" for none) and the
# largest input in bytes.
targets=(
  "load      55  psd        psd.dict       65536"
  "layers    25  layers     psd.dict       65536"
  "template  15  templates  template.dict  8192"
  "resource  15  res        resource.dict  65536"
  "text      15  text       text.dict      4096"
  "writer    15  none       -              65536"
  "output    15  none       -              65536"
  "compositor 15 none       -              8192"
)

build_dir=${1:-build-fuzz}
seconds=${QUARNEL_FUZZ_SECONDS:-120}
cores=$(nproc)
workers=${QUARNEL_FUZZ_WORKERS:-$(( cores >= 4 ? 2 : 1 ))}
corpus_dir=${QUARNEL_CORPUS_DIR:-../shared/psd-corpus}
only=${QUARNEL_FUZZ_ONLY:-}

# The viewer's part of the build is configured, not built: it finds the
# resource compiler that makes the resource seeds.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja \
  -DQUARNEL_FUZZ=ON -DQUARNEL_GUI=ON -DQUARNEL_TESTS=OFF -DQUARNEL_WERROR=ON >/dev/null
cmake --build "$build_dir" --parallel --target quarnel_fuzz
build_dir=$(cd "$build_dir" && pwd)
source_dir=$(pwd)

# The working corpora and the seeds live outside the project and go away
# with the run.
work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/tmp"
"$build_dir/fuzz/quarnel_fuzz_seeds" "$work/seeds"
psd_seed_dirs=("$work/seeds/psd")
if [ -d "$corpus_dir" ]; then
  corpus_dir=$(cd "$corpus_dir" && pwd)
  for folder in "$corpus_dir"/*/; do
    psd_seed_dirs+=("$folder")
  done
else
  echo "run-fuzz: no shared corpus at $corpus_dir; seeding the load with the sample files only"
fi

findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
findings=$(cd "$findings" && pwd)

total_share=0
for line in "${targets[@]}"; do
  read -r _ share _ <<<"$line"
  total_share=$((total_share + share))
done

# Fork mode with nothing ignored: the first crash, sanitizer report, leak,
# timeout or out-of-memory ends the target's run with a failure. Inputs are
# capped (64 KiB for the load keeps its executions fast; the large corpus
# files then seed their sections without their full pictures, which the
# sample files cover).
summary=()
for line in "${targets[@]}"; do
  read -r name share seeds dictionary max_len <<<"$line"
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  target_seconds=$(( seconds * share / total_share ))
  [ "$target_seconds" -ge 1 ] || target_seconds=1
  case $seeds in
    none) seed_dirs=() ;;
    psd) seed_dirs=("${psd_seed_dirs[@]}") ;;
    *) seed_dirs=("$work/seeds/$seeds") ;;
  esac
  dictionary_flag=()
  [ "$dictionary" = "-" ] || dictionary_flag=(-dict="$source_dir/fuzz/$dictionary")
  fuzzer="$build_dir/fuzz/quarnel_${name}_fuzzer"
  log="$work/$name.log"
  mkdir -p "$work/$name"
  echo "=== fuzzing $name for ${target_seconds}s"
  status=0
  (
    cd "$work"
    TMPDIR="$work/tmp" \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$fuzzer" \
      -fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
      -max_total_time="$target_seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
      "${dictionary_flag[@]}" -artifact_prefix="$findings/$name-" -print_final_stats=1 \
      "$name" "${seed_dirs[@]}"
  ) 2>"$log" || status=$?

  grep -E '^(INFO: fuzzed for|#[0-9]+: cov:|stat::|==[0-9]+==ERROR|SUMMARY)' "$log" | tail -n 6 || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "run-fuzz: $name FAILED (status $status); the input is in $findings" >&2
    echo "run-fuzz: replay it with $fuzzer FILE" >&2
    exit 1
  fi
  # The last progress line: "#EXECUTIONS: cov: EDGES ft: FEATURES corp: INPUTS/SIZE ...".
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
  summary+=("$(printf '%-9s %4ss  %s' "$name" "$target_seconds" "${last:-no progress line}")")
done

echo "run-fuzz: no findings with $workers worker(s):"
printf '  %s\n' "${summary[@]}"
