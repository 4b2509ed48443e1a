#!/usr/bin/env bash
# The main job: builds the filter and its host, shows what the host reads
# from both modules, and grades a sample photograph with a recorded action,
# writing the result and a before/after comparison into demo-out/; then
# opens the filter's dialog on the same photograph under Wine on a virtual
# display, grades it there and saves a screenshot of the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs" --target quillantrix Quillantrix
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target quillantrix Quillantrix dialog_demo
echo
echo "=== Linux module"
build/linux/bin/quillantrix info
echo
echo "=== Windows module (under Wine)"
tools/wine-run.sh build/windows/bin/quillantrix.exe info

tool=build/linux/bin/quillantrix
sample=resources/samples/coffee.png
action=resources/actions/pleasant-grade.qaction
out=demo-out
mkdir -p "$out"
echo
echo "=== Grading $sample with the recorded action $action"
grep -v '^#' "$action" | sed -n 1,8p
# The demo keeps its remembered values in its own registry file, beside
# its results, rather than in the user's configuration folder.
"$tool" apply "$sample" "$out/coffee-graded.png" --action "$action" \
  --registry "$out/registry.json" --record "$out/coffee-graded.qaction"
"$tool" side-by-side "$sample" "$out/coffee-graded.png" "$out/coffee-before-after.png"
echo
echo "=== Remembered for the next run"
"$tool" registry show --registry "$out/registry.json" | sed -n 1,10p
echo
echo "=== The dialog (Windows build under Wine on a virtual display)"
# A Wine server still running from the step above, which had no display,
# would keep the new windows from opening: wait until it has gone.
WINEPREFIX=$PWD/build/windows/wineprefix /usr/lib/wine/wineserver -w 2>/dev/null || true
tools/with-xvfb.sh tools/wine-run.sh build/windows/bin/dialog_demo.exe build/windows/bin/quillantrix.exe \
  "$sample" "$out/coffee-dialog.png" "$out/dialog.png" --fresh --quiet
echo "The dialog graded the photograph; its screenshot is $out/dialog.png"
echo
here=$(pwd)
echo "Results:"
echo "  graded photograph:    $here/$out/coffee-graded.png"
echo "  before and after:     $here/$out/coffee-before-after.png"
echo "  action it recorded:   $here/$out/coffee-graded.qaction"
echo "  registry file:        $here/$out/registry.json"
echo "  the dialog:           $here/$out/dialog.png"
echo "  graded in the dialog: $here/$out/coffee-dialog.png"
