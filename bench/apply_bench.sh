#!/usr/bin/env bash
# Times `quillantrix apply` on a 24-megapixel RGB TIFF at 8 and 16 bits
# (and 32-bit float), made from a sample photograph. Reports, per depth, the
# median over RUNS runs of the whole command and of its reading, filtering
# and the writing left once the filter is done (the file is written while
# the filter runs; the tool reports each), the filtering rate, and the peak
# memory against the decoded image size. Every run starts from the
# filter's defaults (--fresh), whatever an earlier run left remembered.
#   bench/apply_bench.sh [RUNS]   (default 5; needs a built linux preset)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
bin=build/linux/bin
work=build/linux/bench-images
mkdir -p "$work"
width=6000 height=4000
for tool in "$bin/quillantrix" "$bin/make_bench_image" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool: run 'make build' (and apt-get install time)"; exit 1; }
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "apply_bench: $runs runs, $width x $height RGB, $(nproc) processors (${cpu:-unknown}), $(date -u +%Y-%m-%dT%H:%MZ)"
printf '%-6s %11s %8s %10s %9s %9s %10s %12s %7s\n' depth "command ms" "read ms" "filter ms" "write+ ms" Mpixel/s "peak MiB" "decoded MiB" ratio
for depth in 8 16 32; do
  in=$work/bench-$depth.tif
  [ -f "$in" ] || "$bin/make_bench_image" resources/samples/coffee.png "$in" $width $height $depth
  decoded=$(( width * height * 3 * depth / 8 ))
  totals=() reads=() filters=() writes=() peaks=()
  for ((i = 0; i < runs; i++)); do
    out=$work/out-$depth.tif
    rm -f "$out"
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/time.txt" "$bin/quillantrix" apply "$in" "$out" --fresh --verbose 2>"$work/stderr.txt"
    end=$(date +%s%N)
    totals+=($(( (end - start) / 1000000 )))
    reads+=($(sed -n 's/.*read in \([0-9]*\) ms.*/\1/p' "$work/stderr.txt"))
    filters+=($(sed -n 's/.*filtered in \([0-9]*\) ms.*/\1/p' "$work/stderr.txt"))
    writes+=($(sed -n 's/.*finished writing \([0-9]*\) ms later.*/\1/p' "$work/stderr.txt"))
    peaks+=($(tail -1 "$work/time.txt"))
  done
  total=$(printf '%s\n' "${totals[@]}" | median)
  read=$(printf '%s\n' "${reads[@]}" | median)
  filter=$(printf '%s\n' "${filters[@]}" | median)
  write=$(printf '%s\n' "${writes[@]}" | median)
  peak_kib=$(printf '%s\n' "${peaks[@]}" | median)
  awk -v d=$depth -v t=$total -v r=$read -v f=$filter -v w=$write -v p=$peak_kib -v dec=$decoded \
      -v mp=$((width * height)) 'BEGIN {
    printf "%-6s %11d %8d %10d %9d %9.1f %10.1f %12.1f %7.2f\n", d, t, r, f, w, (f > 0 ? mp / 1e6 / (f / 1000) : 0),
           p / 1024, dec / 1048576, (p * 1024) / dec }'
done
