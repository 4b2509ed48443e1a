#!/usr/bin/env bash
# The main job: builds the filter and its host, and shows what the host
# reads from both modules.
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
