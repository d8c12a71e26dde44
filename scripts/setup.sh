#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing, then
# configures and builds Quarnel in build/ (or the folder given as $1).
# Extra arguments go to CMake's configure step, except --target NAME, which
# builds only that target (and what it needs) instead of everything.
# QUARNEL_JOBS sets how many compile jobs run at once (default: one per
# processor this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true
configure_args=()
build_targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ] && [ $# -ge 2 ]; then
    build_targets+=(--target "$2")
    shift 2
  else
    configure_args+=("$1")
    shift
  fi
done

packages=(
  cmake ninja-build g++ clang clang-format llvm libclang-rt-14-dev pkg-config
  qt6-base-dev libgl-dev libpng-dev libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev libdeflate-dev zlib1g-dev python3 python3-psd-tools desktop-file-utils appstream
  bubblewrap libxcb1-dev xvfb xdotool
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja "${configure_args[@]}"
jobs=${QUARNEL_JOBS:-$(nproc)}
case $jobs in
'' | *[!0-9]* | 0) echo "QUARNEL_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
cmake --build "$build_dir" --parallel "$jobs" "${build_targets[@]}"
