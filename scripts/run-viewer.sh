#!/usr/bin/env bash
# Set-up, build and the viewer: installs the Debian packages that are
# missing, builds the viewer alone (not the tests) in build/ (or the folder
# given as $1), writes sample PSD files of the project's own artwork (every
# colour mode the viewer shows, 8 and 16 bits, raw and run-length) into its
# samples/ folder, and starts the viewer in that folder, so that the Open
# dialog starts among them.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
./scripts/setup.sh "$build_dir" --target quarnel

samples="$build_dir/samples"
mkdir -p "$samples"
python3 tools/make-samples.py "$samples"

viewer="$(cd "$build_dir" && pwd)/app/quarnel"
cd "$samples"
exec "$viewer"
