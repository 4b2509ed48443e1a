#!/usr/bin/env bash
# The main job: builds the filter and its host, shows what the host reads
# from both modules, and grades a sample photograph with a recorded action,
# writing the result and a before/after comparison into demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs" --target quillantrix Quillantrix
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target quillantrix Quillantrix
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
here=$(pwd)
echo "Results:"
echo "  graded photograph:    $here/$out/coffee-graded.png"
echo "  before and after:     $here/$out/coffee-before-after.png"
echo "  action it recorded:   $here/$out/coffee-graded.qaction"
echo "  registry file:        $here/$out/registry.json"
