#!/usr/bin/env bash
# Filters the same files with the Linux tool and with the Windows tool under
# Wine, at the defaults and with a grade that uses every parameter, and
# compares the outputs byte for byte, or sample for sample where only the
# compressed bytes differ (the Linux libtiff deflates with libdeflate, the
# Windows one with zlib); and compares the colour-space tables the two
# builds compute. Inputs: the sample photograph as PPM, PNG, JPEG and
# LZW TIFF, 16-bit and float uncompressed TIFF of 2 megapixels, plus the
# 16-bit and float files the Linux end-to-end tests leave in their build
# folder, as they are and as TIFF (16-bit also as PNG). Each output has its
# input's format.
set -u
source_dir=$1 linux_build=$2 windows_bin=$3 work=$4
linux_tool=$linux_build/bin/quillantrix
if [ ! -x "$linux_tool" ]; then
  echo "the Linux tool is not built ($linux_tool): build the linux preset first"
  exit 1
fi
mkdir -p "$work" && cd "$work" || exit 1
sample=$source_dir/resources/samples/chelsea.png
cp "$sample" chelsea.png || exit 1
for made in chelsea.ppm chelsea.jpg; do
  "$linux_tool" apply "$sample" "$made" --quiet --fresh || exit 1
done
"$linux_tool" apply "$sample" chelsea_lzw.tif --compress lzw --quiet --fresh || exit 1
status=0
"$linux_build/bin/color_tables_dump" linux_tables.bin || { echo "Linux color_tables_dump failed"; exit 1; }
"$source_dir/tools/wine-run.sh" "$windows_bin/color_tables_dump.exe" windows_tables.bin || { echo "Windows color_tables_dump failed"; exit 1; }
if cmp -s linux_tables.bin windows_tables.bin; then
  echo "same: colour-space tables"
else
  echo "DIFFERENT: colour-space tables: $(cmp -l linux_tables.bin windows_tables.bin | wc -l) bytes differ"
  status=1
fi
inputs=(chelsea.ppm chelsea.png chelsea.jpg chelsea_lzw.tif)
# Uncompressed TIFF; the float one is large enough (26 MB) to be read by
# several threads at once.
for depth in 16 32; do
  if "$linux_build/bin/make_bench_image" "$sample" "wide_$depth.tif" 1800 1200 "$depth" >/dev/null; then
    inputs+=("wide_$depth.tif")
  else
    echo "could not make wide_$depth.tif with $linux_build/bin/make_bench_image"
    status=1
  fi
done
for f in "$linux_build"/tests/photo_in_*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  cp "$f" . && inputs+=("$name")
  "$linux_tool" apply "$f" "${name%.*}.tif" --compress deflate --quiet --fresh && inputs+=("${name%.*}.tif")
  case $name in
    *.pam) "$linux_tool" apply "$f" "${name%.*}.png" --quiet --fresh && inputs+=("${name%.*}.png") ;;
  esac
done
grade="--brightness 1.3 --contrast 12 --bright-adjust 0.7 --saturation 1.5 --luminance-comp 0.8 --r-luma-coef 0.3 --g-luma-coef 0.6 --b-luma-coef 0.1"
for input in "${inputs[@]}"; do
  for run in "256x256 defaults" "97x61 defaults" "256x256 graded"; do
    read -r tile kind <<<"$run"
    args=(--tile "$tile" --quiet --fresh)
    [ "$kind" = graded ] && args+=($grade)
    name="${tile}_${kind}_$input"
    "$linux_tool" apply "$input" "linux_$name" "${args[@]}" || { echo "Linux tool failed on $input"; status=1; continue; }
    "$source_dir/tools/wine-run.sh" "$windows_bin/quillantrix.exe" apply "$input" "windows_$name" "${args[@]}" \
      || { echo "Windows tool failed on $input"; status=1; continue; }
    if cmp -s "linux_$name" "windows_$name"; then
      echo "same: $input (tiles $tile, $kind)"
    elif "$linux_build/bin/image_samples_dump" "linux_$name" "linux_$name.samples" &&
         "$linux_build/bin/image_samples_dump" "windows_$name" "windows_$name.samples" &&
         cmp -s "linux_$name.samples" "windows_$name.samples"; then
      echo "same samples, other compressed bytes: $input (tiles $tile, $kind)"
    else
      echo "DIFFERENT: $input (tiles $tile, $kind): $(cmp "linux_$name" "windows_$name" | head -1)"
      status=1
    fi
  done
done
exit $status
