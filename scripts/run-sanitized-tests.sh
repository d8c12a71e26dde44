#!/usr/bin/env bash
# The whole test suite a second time, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, with LeakSanitizer on. Any report fails the
# run: UBSan stops at the first fault (-fno-sanitize-recover=all), ASan at
# the first bad access, and LeakSanitizer fails a test process that leaks.
#
#   scripts/run-sanitized-tests.sh [BUILD_DIR] [cmake args]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-asan}
shift || true

./scripts/setup.sh "$build_dir" -DQUARNEL_SANITIZE=ON -DQUARNEL_WERROR=ON "$@"

# fontconfig and D-Bus (loaded by Qt) keep memory until the process ends;
# the suppressions name only those libraries, never the program's own code.
suppressions="$(pwd)/scripts/lsan-suppressions.txt"
# A report ends the process with status 86, which no program of ours uses,
# so that a test that runs the converter and expects its status 1 cannot
# mistake a report for it.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:exitcode=86:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
