#!/usr/bin/env bash
# Filters the same netpbm files with the Linux tool and with the Windows
# tool under Wine and compares the outputs byte for byte. Inputs: the sample
# photograph as PPM, plus the 16-bit and float files the Linux end-to-end
# tests leave in their build folder.
set -u
source_dir=$1 linux_build=$2 windows_bin=$3 work=$4
linux_tool=$linux_build/bin/quillantrix
if [ ! -x "$linux_tool" ]; then
  echo "the Linux tool is not built ($linux_tool): build the linux preset first"
  exit 1
fi
mkdir -p "$work" && cd "$work" || exit 1
"$linux_tool" apply "$source_dir/resources/samples/chelsea.png" chelsea.ppm --quiet --fresh || exit 1
inputs=(chelsea.ppm)
for f in "$linux_build"/tests/photo_in_*; do
  [ -f "$f" ] && cp "$f" . && inputs+=("$(basename "$f")")
done
status=0
for input in "${inputs[@]}"; do
  ext=${input##*.}
  for tile in 256x256 97x61; do
    "$linux_tool" apply "$input" "linux_${tile}_$input" --tile $tile --quiet --fresh || { echo "Linux tool failed on $input"; status=1; continue; }
    "$source_dir/tools/wine-run.sh" "$windows_bin/quillantrix.exe" apply "$input" "windows_${tile}_$input" --tile $tile --quiet --fresh \
      || { echo "Windows tool failed on $input"; status=1; continue; }
    if cmp -s "linux_${tile}_$input" "windows_${tile}_$input"; then
      echo "same: $input (tiles $tile)"
    else
      echo "DIFFERENT: $input (tiles $tile): $(cmp "linux_${tile}_$input" "windows_${tile}_$input" | head -1)"
      status=1
    fi
  done
done
exit $status
