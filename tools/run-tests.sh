#!/usr/bin/env bash
# Builds and tests the given presets (all by default): the Linux release
# build, the same under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows cross build whose tests run under Wine on a virtual display, and a
# short run of every fuzz target.
# Exits non-zero when any build or test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(linux linux-sanitize windows fuzz)

failed=()
total_passed=0
total_failed=0
for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then
    # Every libFuzzer target for a short, fixed time (make fuzz runs them
    # for as long as asked).
    echo "=== fuzz: every target for ${QUILLANTRIX_FUZZ_SECONDS:-10} s"
    tools/run-fuzzers.sh "${QUILLANTRIX_FUZZ_SECONDS:-10}" || failed+=("fuzz")
    continue
  fi
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j"$jobs"; then
    failed+=("$preset (build)")
    continue
  fi
  echo "=== $preset: test"
  log=$(mktemp)
  if [ "$preset" = windows ]; then
    tools/with-xvfb.sh tools/windows-ctest.sh -j"$jobs" --timeout 900
  else
    ctest --preset "$preset" -j"$jobs" --timeout 900
  fi 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$preset (tests)")
  # "100% tests passed, 0 tests failed out of 425"
  counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -1)
  rm -f "$log"
  if [ -n "$counts" ]; then
    set -- $counts
    total_failed=$((total_failed + $1))
    total_passed=$((total_passed + $2 - $1))
  fi
done

echo
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  echo "tests: $total_passed passed, $total_failed failed"
  exit 1
fi
echo "All presets passed: ${presets[*]}"
echo "tests: $total_passed passed, $total_failed failed"
