#!/usr/bin/env bash
# Checks the include graph of the program's own code (everything but the
# tests, benchmarks and fuzzers): the ground floor (pixels/) includes
# nothing else of the program; the picture files (imagefile/) stand on the
# ground floor alone, and only the front ends include them; the front ends
# (app/, tools/) stand above the conversion (render/), which stands above
# platform/core/; the converter (tools/) is built without the windows and
# so takes nothing of platform/ above core, and its output safety
# (tools/output/) stands on platform/core/ alone; the reader (psd/) stands
# above render/ and platform/core/; nothing includes app/ or tools/ but
# themselves; the platform layer's rooms include only downwards
# (main -> framework -> window -> core) and nothing above the platform;
# psd/, render/, compositor/ and the picture files include no Win32 header
# and name no graphics handle; Qt is included only in platform/window/ and
# platform/main/; and no header includes itself back through others.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
fail() {
  echo "check-layers: $*" >&2
  status=1
}

sources() {
  git ls-files -- "$@" | grep -E '\.(h|cpp)$' || true
}

# room ROOM HIGHER...: no file of platform/ROOM includes a higher room.
room() {
  local room=$1
  shift
  local pattern hits
  pattern="#include \"platform/($(IFS='|'; echo "$*"))/"
  hits=$(sources "platform/$room" | xargs -r grep -HnE "$pattern" || true)
  [ -z "$hits" ] || fail "platform/$room includes a higher room:"$'\n'"$hits"
}
# allow FOLDER PREFIX...: of the program's own folders, files of FOLDER
# include only what lies under one of the prefixes.
allow() {
  local folder=$1
  shift
  local allowed hits
  allowed="#include \"($(IFS='|'; echo "$*"))/"
  hits=$(sources "$folder" | xargs -r grep -HnE '#include "(pixels|imagefile|platform|psd|render|compositor|app|tools)/' |
    grep -vE "^[^:]+:[0-9]+:[[:space:]]*$allowed" || true)
  [ -z "$hits" ] || fail "$folder includes what it may not:"$'\n'"$hits"
}
allow pixels pixels
allow imagefile imagefile pixels
allow platform platform pixels
allow render render platform/core pixels
allow psd psd render compositor platform/core pixels
allow app app psd render platform pixels imagefile
allow tools tools psd render compositor platform/core pixels imagefile
allow tools/output tools/output platform/core

room core window framework main
room window framework main
room framework main

# The compositor is a room of its own: it draws from plain records and
# knows neither the reader nor the conversion.
hits=$(sources compositor | xargs -r grep -HnE '#include "(psd|render|app|tools)/' || true)
[ -z "$hits" ] || fail "compositor/ includes psd/, render/, app/ or tools/:"$'\n'"$hits"
hits=$(sources compositor | xargs -r grep -HnE '#include "platform/(window|framework|main)/' || true)
[ -z "$hits" ] || fail "compositor/ includes a platform room above core:"$'\n'"$hits"

# Below the front ends a picture is a plain one (pixels/): no Win32 header,
# and no handle, context or bitmap of the platform's graphics calls.
for folder in psd render compositor imagefile; do
  hits=$(sources "$folder" | xargs -r grep -HnE '#include "platform/core/(win32|gdi)\.h"' || true)
  [ -z "$hits" ] || fail "$folder includes a Win32 header:"$'\n'"$hits"
  hits=$(sources "$folder" | xargs -r grep -HnwE 'HBITMAP|HDC|GdiBitmap|CreateCompatibleDC' || true)
  [ -z "$hits" ] || fail "$folder names the graphics calls' handles:"$'\n'"$hits"
done

# Qt only where the windows are.
for file in $(sources . | grep -vE '^(tests|platform/window|platform/main)/'); do
  if grep -qE '#include <Q' "$file"; then
    fail "Qt header outside platform/window and platform/main: $file"
  fi
done

# No circle among the project's own includes.
sources . | grep -v '^tests/' | python3 -c '
import re, sys
files = [line.strip() for line in sys.stdin if line.strip()]
known = set(files)
edges = {}
for name in files:
    with open(name, encoding="utf-8") as f:
        edges[name] = [m for m in re.findall(r"#include \"([^\"]+)\"", f.read()) if m in known]
state = {}
def visit(node, path):
    state[node] = "open"
    for target in edges[node]:
        if state.get(target) == "open":
            print("check-layers: include circle: " + " -> ".join(path[path.index(target):] + [target]), file=sys.stderr)
            sys.exit(1)
        if target not in state:
            visit(target, path + [target])
    state[node] = "done"
for name in files:
    if name not in state:
        visit(name, [name])
' || status=1

exit $status
