#!/usr/bin/env bash
# Builds and tests the given presets (all three by default): the Linux
# release build, the same under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows cross build whose tests run under Wine on a virtual display.
# Exits non-zero when any build or test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(linux linux-sanitize windows)

failed=()
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j"$jobs"; then
    failed+=("$preset (build)")
    continue
  fi
  echo "=== $preset: test"
  if [ "$preset" = windows ]; then
    tools/with-xvfb.sh tools/windows-ctest.sh -j"$jobs" --timeout 900
  else
    ctest --preset "$preset" -j"$jobs" --timeout 900
  fi || failed+=("$preset (tests)")
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All presets passed: ${presets[*]}"
