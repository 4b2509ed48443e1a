#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each for SECONDS
# seconds (default 20): first every seed in fuzz/corpus/<target>/ and
# every input found earlier (kept in build/fuzz/corpus/<target>/), then new
# inputs. Any crash, sanitizer report, leak, time-out or out-of-memory
# fails the run; the input is kept in build/fuzz/crashes/.
#   tools/run-fuzzers.sh [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
case $seconds in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac

if ! command -v clang++ >/dev/null || [ -z "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null | grep /)" ]; then
  echo "$0: needs clang with libFuzzer (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j2 >/dev/null || { cmake --build --preset fuzz -j1; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi

mkdir -p build/fuzz/crashes
failed=()
for name in "${targets[@]}"; do
  program=build/fuzz/bin/fuzz_$name
  seeds=fuzz/corpus/$name
  found=build/fuzz/corpus/$name
  mkdir -p "$found" "$seeds"
  echo "=== $name: ${seconds}s"
  start=$(date +%s)
  # New inputs go to the first folder; the seeds are only read.
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
       -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$name-" \
       "$found" "$seeds" >"build/fuzz/$name.log" 2>&1; then
    echo "    $(grep -E '^stat::number_of_executed_units' "build/fuzz/$name.log" | awk '{print $2}') runs in $(( $(date +%s) - start ))s"
  else
    failed+=("$name")
    tail -n 40 "build/fuzz/$name.log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FUZZING FAILED: ${failed[*]} (inputs in build/fuzz/crashes/, logs in build/fuzz/<target>.log)"
  exit 1
fi
echo "All fuzz targets ran ${seconds}s without a crash: ${targets[*]}"
