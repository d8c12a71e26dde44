#!/usr/bin/env bash
# The sizes of the PNG files quarnel-render writes, file by file, against
# sizes recorded before (by another build, or with other options): each
# file's ratio, then the worst and the ratio of the totals.
#
#   scripts/compare-png-sizes.sh [-r RENDER] [-w SIZES] [-e EARLIER] INPUT...
#
# -r  the quarnel-render to run (default build-bench/tools/quarnel-render)
# -w  write each PNG's "NAME<tab>BYTES" to SIZES, to compare later runs with
# -e  compare with such a file (lines that begin with # are left out);
#     names it lacks are listed as new.
#     bench/png-sizes-one-stream.tsv holds the sizes the writer gave before
#     it compressed in chunks, for the test corpus and the converter
#     benchmark's pictures.
# The inputs are converted with the batch form, so NAME is the input's name
# with .png for its extension; inputs that do not load are left out.
# RENDER_OPTIONS holds more options for quarnel-render (--png-level 5).
# To weigh a change, build the commit before it in a worktree of its own:
#   scripts/compare-png-sizes.sh -r OLD/build-bench/tools/quarnel-render \
#     -w before.tsv FILES...
#   scripts/compare-png-sizes.sh -e before.tsv FILES...
set -euo pipefail

render=$(dirname "$0")/../build-bench/tools/quarnel-render
write=
earlier=
while getopts r:w:e: option; do
  case $option in
  r) render=$OPTARG ;;
  w) write=$OPTARG ;;
  e) earlier=$OPTARG ;;
  *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ] || { [ -z "$write" ] && [ -z "$earlier" ]; }; then
  echo "usage: $0 [-r RENDER] [-w SIZES] [-e EARLIER] INPUT..." >&2
  exit 2
fi

# A memory file system where there is one, so that the disk does not slow
# the conversions.
parent=$([ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")
work=$(mktemp -d "$parent/quarnel-png-sizes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086 # RENDER_OPTIONS is a list of words
"$render" -q ${RENDER_OPTIONS:-} -o "$work" -- "$@" 2>/dev/null || true
sizes=$work/sizes.tsv
find "$work" -maxdepth 1 -name '*.png' -printf '%f\t%s\n' | sort >"$sizes"
[ -n "$write" ] && cp "$sizes" "$write"
[ -z "$earlier" ] && exit 0

python3 - "$earlier" "$sizes" <<'PY'
import sys

def table(path):
    with open(path, encoding="utf-8") as lines:
        rows = (line.rstrip("\n").split("\t") for line in lines if line.strip() and not line.startswith("#"))
        return dict((name, int(size)) for name, size in rows)

before, after = table(sys.argv[1]), table(sys.argv[2])
common = sorted(name for name in after if name in before)
for name in sorted(set(after) - set(before)):
    print("%-48s %12s %12d  (new)" % (name, "-", after[name]))
if not common:
    sys.exit("no file in common with " + sys.argv[1])
ratios = sorted(((after[name] / before[name], name) for name in common), reverse=True)
print("%-48s %12s %12s %8s" % ("file", "earlier", "now", "ratio"))
for ratio, name in ratios:
    print("%-48s %12d %12d %8.4f" % (name, before[name], after[name], ratio))
total = sum(after[name] for name in common) / sum(before[name] for name in common)
print("%d files: worst %.4f (%s), total %.4f" % (len(common), ratios[0][0], ratios[0][1], total))
PY
