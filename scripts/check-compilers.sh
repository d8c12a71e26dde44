#!/usr/bin/env bash
# Builds everything, the benchmarks included, with warnings as errors under
# g++ at -O3 and under clang++ at -O2 and -O3, each in a build folder of its
# own (build-g++-O3, build-clang++-O2, build-clang++-O3). The test command
# builds with g++ at -O2 already; optimisation levels warn differently.
#
#   scripts/check-compilers.sh [g++-O3|clang++-O2|clang++-O3 ...]
set -euo pipefail
cd "$(dirname "$0")/.."

variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(g++-O3 clang++-O2 clang++-O3)
for variant in "${variants[@]}"; do
  cxx=${variant%-O*}
  level=${variant##*-}
  case $cxx in
  g++) cc=gcc ;;
  clang++) cc=clang ;;
  *) echo "unknown compiler in '$variant'" >&2; exit 2 ;;
  esac
  case $level in
  O2 | O3) ;;
  *) echo "unknown optimisation level in '$variant'" >&2; exit 2 ;;
  esac
  echo "--- $cxx -$level"
  ./scripts/setup.sh "build-$variant" -DQUARNEL_WERROR=ON -DQUARNEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_CXX_COMPILER=$cxx" \
    "-DCMAKE_C_FLAGS_RELEASE=-$level -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-$level -DNDEBUG"
done
