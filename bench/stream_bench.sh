#!/usr/bin/env bash
# What `quillantrix apply` holds while it streams a document through the
# filter, and how long it takes beside its floors.
#
# 1. Peak memory (largest resident set of the whole process) on a
#    6000 x 4000 RGB TIFF at 8 and 16 bits and as 32-bit float, and on the
#    8-bit image as a JPEG; then on the same width ten times taller
#    (6000 x 40000): what the tool holds grows with the width, not the
#    height. Beside each: the median wall time of the command, and of its
#    floors timed the same way: decoding the file alone, and decoding and
#    writing it again unchanged (bench/stream_floor). The engine alone is
#    build/linux/bin/rows_bench's figure.
# 2. A 400-megapixel 8-bit TIFF (20000 x 20000, 1.2 GB decoded) graded
#    under an address-space limit of LIMIT_MIB (default 768) MiB, which
#    would not hold the image decoded once, let alone as input and output.
#
#   bench/stream_bench.sh [RUNS]   (default 3; needs a built linux preset and
#                                   about 6 GB of free disk for the images)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
limit_mib=${LIMIT_MIB:-768}
bin=build/linux/bin
work=build/linux/bench-images
mkdir -p "$work"
for tool in "$bin/quillantrix" "$bin/make_bench_image" "$bin/stream_floor" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool: build the linux preset (and apt-get install time)"; exit 1; }
done

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# timed OUT_FILE CMD...: runs the command once; prints "ms peakKiB".
timed() {
  local out=$1
  shift
  rm -f "$out"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
    { echo "failed: $*" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/time.txt")"
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "stream_bench: $runs runs, $(nproc) processors (${cpu:-unknown}), $(date -u +%Y-%m-%dT%H:%MZ)"
printf '%-6s %-12s %10s %9s %9s %9s %10s %9s\n' depth size "command ms" "read ms" "copy ms" "peak MiB" "decoded MiB" "x decoded"
for depth in 8 16 32 jpeg; do
  ext=tif bits=$depth
  [ "$depth" = jpeg ] && ext=jpg bits=8
  for height in 4000 40000; do
    in=$work/stream-$depth-$height.$ext
    out=$work/stream-out.$ext
    [ -f "$in" ] || "$bin/make_bench_image" resources/samples/coffee.png "$in" 6000 $height $bits
    commands=() reads=() copies=() peaks=()
    for ((r = 0; r < runs; r++)); do
      result=$(timed "$out" "$bin/quillantrix" apply "$in" "$out" --quiet --fresh --brightness 1.1 --contrast 6 \
                 --saturation 1.4 --luminance-comp 1)
      commands+=("${result% *}") peaks+=("${result#* }")
      result=$(timed "$out" "$bin/stream_floor" read "$in")
      reads+=("${result% *}")
      result=$(timed "$out" "$bin/stream_floor" copy "$in" "$out")
      copies+=("${result% *}")
    done
    decoded=$(( 6000 * height * 3 * bits / 8 ))
    awk -v d="$depth" -v h=$height -v c="$(printf '%s\n' "${commands[@]}" | median)" \
        -v r="$(printf '%s\n' "${reads[@]}" | median)" -v k="$(printf '%s\n' "${copies[@]}" | median)" \
        -v p="$(printf '%s\n' "${peaks[@]}" | median)" -v dec=$decoded 'BEGIN {
      printf "%-6s %-12s %10d %9d %9d %9.1f %10.1f %9.3f\n", d, "6000x" h, c, r, k, p / 1024, dec / 1048576, p * 1024 / dec }'
  done
  rm -f "$work/stream-$depth-40000.$ext" "$work/stream-out.$ext"
done

echo
big=$work/stream-400mp.tif
out=$work/stream-400mp-out.tif
[ -f "$big" ] || "$bin/make_bench_image" resources/samples/coffee.png "$big" 20000 20000 8
echo "400 megapixels (20000 x 20000 8-bit RGB, $(( 20000 * 20000 * 3 >> 20 )) MiB decoded), address space limited to $limit_mib MiB:"
result=$(timed "$out" prlimit --as=$((limit_mib << 20)) env MALLOC_ARENA_MAX=2 \
           "$bin/quillantrix" apply "$big" "$out" --quiet --fresh --contrast 6 --saturation 1.4)
echo "  graded in ${result% *} ms, peak resident $(( ${result#* } / 1024 )) MiB, output $(( $(stat -c %s "$out") >> 20 )) MiB"
rm -f "$big" "$out" "$work/time.txt" "$work/stderr.txt"
