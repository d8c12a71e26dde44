#!/usr/bin/env bash
# Runs scripts/check-layers.sh on a copy of the tree: the tree as it is must
# pass, and each include planted against a rule must be caught by that
# rule. Usage: check-layers-test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

# The tracked files as they stand in the working tree, in a repository of
# their own, so that the script's file list is the tree's.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy" 2>/dev/null || true)
git -C "$copy" init -q
git -C "$copy" add -A

if ! out=$("$copy/scripts/check-layers.sh" 2>&1); then
  echo "the tree fails its own layer check:"$'\n'"$out" >&2
  exit 1
fi

status=0
# file|planted include|words the failure must give
cases=(
  'render/RowConverter.cpp|psd/PsdDocument.h|render includes what it may not'
  'render/DisplayBitmap.cpp|platform/window/window.h|render includes what it may not'
  'render/ColorFormulas.cpp|tools/RenderCommand.h|render includes what it may not'
  'psd/ImageData.cpp|app/QuarnelDlg.h|psd includes what it may not'
  'psd/PackBits.cpp|platform/framework/afxwin.h|psd includes what it may not'
  'platform/core/gdi.cpp|render/ColorModes.h|platform includes what it may not'
  'platform/main/winmain.cpp|psd/PsdDocument.h|platform includes what it may not'
  'tools/RenderCommand.cpp|app/QuarnelDlg.h|tools includes what it may not'
  'app/QuarnelDlg.cpp|tools/RenderCommand.h|app includes what it may not'
  'platform/core/crt.cpp|platform/window/window.h|platform/core includes a higher room'
  'pixels/Picture.cpp|platform/core/win32.h|pixels includes what it may not'
  'psd/ImageData.cpp|platform/core/gdi.h|psd includes a Win32 header'
  'render/RowConverter.cpp|platform/core/win32.h|render includes a Win32 header'
  'compositor/CompositeLayers.cpp|platform/core/win32.h|compositor includes a Win32 header'
  'pixels/Turns.cpp|psd/PsdDocument.h|pixels includes what it may not'
  'imagefile/PngWriter.cpp|platform/core/gdi.h|imagefile includes what it may not'
  'imagefile/BmpWriter.cpp|psd/PsdDocument.h|imagefile includes what it may not'
  'imagefile/PngIdat.cpp|tools/PictureOutput.h|imagefile includes what it may not'
  'psd/PsdDocument.cpp|imagefile/PngWriter.h|psd includes what it may not'
  'render/DisplayBitmap.cpp|imagefile/BmpWriter.h|render includes what it may not'
  'tools/PictureOutput.cpp|platform/main/commandline.h|tools includes what it may not'
  'tools/output/StandardInput.cpp|platform/window/window.h|tools includes what it may not'
  'tools/output/OutputFile.cpp|psd/PsdDocument.h|tools/output includes what it may not'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include words <<<"$entry"
  cp "$copy/$file" "$copy/$file.kept"
  echo "#include \"$include\"" >>"$copy/$file"
  if out=$("$copy/scripts/check-layers.sh" 2>&1); then
    echo "not caught: $include planted in $file" >&2
    status=1
  elif ! grep -qF "$words" <<<"$out"; then
    echo "caught by another rule: $include planted in $file:"$'\n'"$out" >&2
    status=1
  fi
  mv "$copy/$file.kept" "$copy/$file"
done
exit $status
