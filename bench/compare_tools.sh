#!/usr/bin/env bash
# Times `quillantrix apply` side by side with ImageMagick, GraphicsMagick,
# libvips and GEGL on the same 24-megapixel RGB TIFF files that
# bench/apply_bench.sh uses (8-bit, 16-bit and 32-bit float, made from a
# sample photograph), and on the 8-bit image as a JPEG of quality 92 (each
# tool writing JPEG at quality 92; GEGL at its fixed 90), each tool doing a
# comparable colour grade in one command: a tone curve (contrast and
# brightness) and a saturation boost.
#
#   quillantrix   --brightness 1.1 --contrast 6 --saturation 1.4 --luminance-comp 1
#   quillantrix   the same without the saturation change (the engine's fast path)
#   ImageMagick   -sigmoidal-contrast 3x50% -modulate 105,140
#   GraphicsMagick -gamma 1.05 -contrast -modulate 105,140
#   libvips       recomb (saturation matrix) | linear (contrast, brightness) [| cast],
#                 a pipeline of vips commands streaming PFM between them
#   GEGL          gegl:brightness-contrast gegl:saturation, converted back to
#                 the input's sample format before saving
#
# Every run of every tool is timed as a whole command (reading, filtering,
# writing); the runs of the tools are interleaved, in a fresh random order
# each round. Reported per file and tool: the median wall time, its ratio
# to quillantrix's, the median peak memory (largest resident set of the
# command and its children) and its ratio to the decoded image, and the
# bytes per pixel of the file written (3 = 8-bit, 6 = 16-bit, 12 = float;
# a JPEG far less).
# The four other tools come from Debian and are installed for this
# benchmark only when missing; they are not dependencies of the project.
#
#   [DEPTHS="8 jpeg"] bench/compare_tools.sh [RUNS]   (default 5; needs a built linux preset:
#                                    quillantrix, Quillantrix module, make_bench_image)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
bin=build/linux/bin
work=build/linux/bench-images
width=6000 height=4000
pixels=$((width * height))
mkdir -p "$work"

for tool in "$bin/quillantrix" "$bin/make_bench_image" "$bin/Quillantrix.so"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "missing $tool: build the linux preset first"; exit 1; }
done

# ---- the other tools, from Debian, for the benchmark only ----
missing=()
command -v convert-im6.q16 >/dev/null || command -v magick >/dev/null || missing+=(imagemagick)
command -v gm >/dev/null || missing+=(graphicsmagick)
command -v vips >/dev/null || missing+=(libvips-tools)
command -v gegl >/dev/null || missing+=(gegl)
command -v /usr/bin/time >/dev/null || missing+=(time)
if ((${#missing[@]})); then
  echo "installing for this benchmark only: ${missing[*]}"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
if command -v magick >/dev/null; then im=(magick); else im=(convert-im6.q16); fi

# The saturation matrix for libvips: 1.4 around Rec. 709 luma.
matrix=$work/saturation-1.4.mat
awk 'BEGIN {
  s = 1.4; w[0] = 0.2126; w[1] = 0.7152; w[2] = 0.0722
  print "3 3"
  for (i = 0; i < 3; i++) {
    line = ""
    for (j = 0; j < 3; j++) line = line sprintf("%s%.6f", j ? " " : "", (1 - s) * w[j] + (i == j ? s : 0))
    print line
  }
}' > "$matrix"

# run_tool NAME DEPTH IN OUT: one timed command; prints "ms peakKiB".
run_tool() {
  local name=$1 depth=$2 in=$3 out=$4
  local -a cmd
  case $name in
    quillantrix)
      cmd=("$bin/quillantrix" apply "$in" "$out" --quiet --fresh --brightness 1.1 --contrast 6
           --saturation 1.4 --luminance-comp 1) ;;
    quillantrix-tone)
      cmd=("$bin/quillantrix" apply "$in" "$out" --quiet --fresh --brightness 1.1 --contrast 6
           --saturation 1) ;;
    imagemagick)
      local -a float=()
      [ "$depth" = 32 ] && float=(-define quantum:format=floating-point -depth 32)
      [ "$depth" = jpeg ] && float=(-quality 92)
      cmd=("${im[@]}" "$in" -sigmoidal-contrast 3x50% -modulate 105,140 "${float[@]}" "$out") ;;
    graphicsmagick)
      local -a float=()
      [ "$depth" = 32 ] && float=(-define tiff:sample-format=ieeefp)
      [ "$depth" = jpeg ] && float=(-quality 92)
      cmd=(gm convert "$in" -gamma 1.05 -contrast -modulate 105,140 "${float[@]}" "$out") ;;
    libvips)
      case $depth in
        8) cmd=(bash -c 'vips recomb "$1" .pfm "$3" | vips linear stdin "$2" 1.1 " -12" --uchar' _ "$in" "$out" "$matrix") ;;
        jpeg) cmd=(bash -c 'vips recomb "$1" .pfm "$3" | vips linear stdin "$2[Q=92]" 1.1 " -12" --uchar' _ "$in" "$out" "$matrix") ;;
        16) cmd=(bash -c 'vips recomb "$1" .pfm "$3" | vips linear stdin .pfm 1.1 " -3000" | vips cast stdin "$2" ushort' _ "$in" "$out" "$matrix") ;;
        32) cmd=(bash -c 'vips recomb "$1" .pfm "$3" | vips linear stdin "$2" 1.1 " -0.03"' _ "$in" "$out" "$matrix") ;;
      esac ;;
    gegl)
      local format
      case $depth in 8 | jpeg) format="R'G'B' u8" ;; 16) format="R'G'B' u16" ;; 32) format="RGB float" ;; esac
      cmd=(gegl "$in" -o "$out" -- gegl:brightness-contrast contrast=1.1 brightness=0.03
           gegl:saturation scale=1.4 gegl:convert-format "format=$format") ;;
  esac
  rm -f "$out"
  local start end
  start=$(date +%s%N)
  # ImageMagick 6 writes a float TIFF completely but then reports a failed
  # TIFFSetField of the predictor tag: a written output counts.
  if ! /usr/bin/time -f '%M' -o "$work/time.txt" "${cmd[@]}" >"$work/tool-output.txt" 2>&1 && [ ! -s "$out" ]; then
    echo "FAILED"
    return
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/time.txt")"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

tools=(quillantrix quillantrix-tone imagemagick graphicsmagick libvips gegl)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "compare_tools: $runs runs per tool, $width x $height RGB, $(nproc) processors (${cpu:-unknown}), $(date -u +%Y-%m-%dT%H:%MZ)"
for depth in ${DEPTHS:-8 16 32 jpeg}; do
  ext=tif bits=$depth
  [ "$depth" = jpeg ] && ext=jpg bits=8
  in=$work/bench-$depth.$ext
  [ -f "$in" ] || "$bin/make_bench_image" resources/samples/coffee.png "$in" $width $height $bits
  decoded=$(( pixels * 3 * bits / 8 ))
  declare -A times=() peaks=() sizes=() failed=()
  for ((r = 0; r < runs; r++)); do
    # A fresh order each round: on a virtual machine a run right after one
    # that used much memory pays for mapping that memory in again, which
    # should not fall on the same tool every round.
    for t in $(printf '%s\n' "${tools[@]}" | shuf); do
      out=$work/cmp-$t-$depth.$ext
      result=$(run_tool "$t" "$depth" "$in" "$out")
      if [ "$result" = FAILED ]; then
        failed[$t]=1
        continue
      fi
      times[$t]+="${result% *} "
      peaks[$t]+="${result#* } "
      sizes[$t]=$(stat -c %s "$out")
    done
  done
  base=$(printf '%s\n' ${times[quillantrix]:-} | median)
  echo
  label="$depth-bit"
  [ "$depth" = jpeg ] && label="JPEG (quality 92)"
  echo "$label: $in (decoded $(awk -v d=$decoded 'BEGIN {printf "%.1f", d / 1048576}') MiB)"
  printf '  %-18s %10s %8s %10s %8s %8s\n' tool "median ms" "x quill" "peak MiB" "x image" "out B/px"
  for t in "${tools[@]}"; do
    if [ -n "${failed[$t]:-}" ] && [ -z "${times[$t]:-}" ]; then
      printf '  %-18s %10s\n' "$t" "failed (see $work/tool-output.txt)"
      continue
    fi
    ms=$(printf '%s\n' ${times[$t]} | median)
    kib=$(printf '%s\n' ${peaks[$t]} | median)
    awk -v t="$t" -v ms="$ms" -v base="$base" -v kib="$kib" -v dec="$decoded" -v size="${sizes[$t]}" -v px=$pixels 'BEGIN {
      printf "  %-18s %10d %8.2f %10.1f %8.2f %8.1f\n", t, ms, (base > 0 ? ms / base : 0),
             kib / 1024, kib * 1024 / dec, size / px }'
  done
  unset times peaks sizes failed
done
rm -f "$work"/cmp-*.tif "$work"/cmp-*.jpg "$work/time.txt" "$work/tool-output.txt"
