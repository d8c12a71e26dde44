#!/usr/bin/env bash
# Set-up, build and every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh build -DQUARNEL_WERROR=ON
./scripts/check-layers.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
