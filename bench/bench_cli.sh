#!/usr/bin/env bash
# colorcli end to end beside ImageMagick, in one run:
#  1. `colorcli solve` with a white and a black region on a 6000x4000 photograph, written as PNG,
#     against `convert in.png -channel R -level ... out.png` at ImageMagick's defaults with the same
#     levels; runs alternate, the best of each is compared.
#  2. `colorcli apply` on 64 photographs of 3000x2000 at several --jobs, against --jobs 1.
# The photograph is skimage/data/coffee.png from Debian's python3-skimage package (fetched with
# `apt-get download`, unpacked with `dpkg-deb -x`, nothing installed), enlarged with a little noise
# so that it compresses like a camera's picture.
# Usage: bench/bench_cli.sh [COLORCLI] [RUNS]   (COLORCLI defaults to build/release's)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
colorcli=${1:-$root/build/release/tools/colorcli/colorcli}
runs=${2:-3}
[ -x "$colorcli" ] || { echo "bench_cli.sh: build colorcli first (scripts/build.sh release)" >&2; exit 2; }
command -v convert >/dev/null || { echo "bench_cli.sh: ImageMagick's convert is not installed" >&2; exit 2; }
cache=$root/build/sample-photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/sample-photos.sh"
small=$cache/photo-3000x2000.png
if [ ! -f "$small" ]; then
  convert "$cache/coffee.png" -filter Lanczos -resize 3000x2000! -attenuate 0.25 +noise Gaussian "$small"
fi

now() { date +%s.%N; }
# Seconds of one run of "$@".
timed() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
min() { printf '%s\n' "$@" | sort -g | head -n 1; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

echo "machine: $(nproc) cores for this process, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "features: $(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -E '^(ssse3|avx2|avx512bw|avx512vbmi)$' | tr '\n' ' ')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
convert -version | head -n 1

# The brightest and the darkest 100x100 block of the photograph as the white and black regions.
read -r wx wy bx by < <(convert "$cache/coffee.png" -resize 60x40! -colorspace gray txt:- |
  awk -F'[,: ()]+' 'NR > 1 { v = $4; if (hi == "" || v > hi) { hi = v; wx = $1; wy = $2 }
                             if (lo == "" || v < lo) { lo = v; bx = $1; by = $2 } }
                    END { print wx, wy, bx, by }')
regions=(--white "$((wx * 100)),$((wy * 100)),$((wx * 100 + 100)),$((wy * 100 + 100))"
         --black "$((bx * 100)),$((by * 100)),$((bx * 100 + 100)),$((by * 100 + 100))")
"$colorcli" solve "$photo" "${regions[@]}" --lut "$work/lut.json" --exp-out "$work/batch.exp"
# Each channel's levels as ImageMagick's -level: the last input that stays black, the first that is white.
levels=$(python3 - "$work/lut.json" <<'EOF'
import json, sys
tables = json.load(open(sys.argv[1]))["tables"]
args = []
for name, c in (("R", 2), ("G", 1), ("B", 0)):
    t = tables[c]
    lo = max(v for v in range(256) if t[v] == t[0])
    hi = min(v for v in range(256) if t[v] == t[255])
    args += ["-channel", name, "-level", "%.3f%%,%.3f%%" % (lo / 2.55, hi / 2.55)]
print(" ".join(args + ["+channel"]))
EOF
)
echo "regions: ${regions[*]}"
echo "ImageMagick: convert in.png $levels out.png"

echo
echo "== solve on $(basename "$photo") (best of $runs, runs alternate) =="
im=() fast=() smallest=()
for ((i = 0; i < runs; ++i)); do
  # shellcheck disable=SC2086
  im+=("$(timed convert "$photo" $levels "$work/im.png")")
  fast+=("$(timed "$colorcli" solve "$photo" "${regions[@]}" --out "$work/fast.png")")
  smallest+=("$(timed "$colorcli" solve "$photo" "${regions[@]}" --out "$work/small.png" --png-compression small)")
done
tim=$(min "${im[@]}") tfast=$(min "${fast[@]}") tsmall=$(min "${smallest[@]}")
printf '%-44s %8.3f s %11d bytes\n' "ImageMagick convert -level (defaults)" "$tim" "$(stat -c %s "$work/im.png")"
printf '%-44s %8.3f s %11d bytes   %sx faster than ImageMagick (target 3x)\n' "colorcli solve --out (fast)" "$tfast" \
  "$(stat -c %s "$work/fast.png")" "$(ratio "$tim" "$tfast")"
printf '%-44s %8.3f s %11d bytes   %sx faster than ImageMagick\n' "colorcli solve --png-compression small" "$tsmall" \
  "$(stat -c %s "$work/small.png")" "$(ratio "$tim" "$tsmall")"

echo
echo "== apply on 64 photographs of 3000x2000 PNG =="
mkdir -p "$work/in"
for ((i = 0; i < 64; ++i)); do cp "$small" "$work/in/$(printf 'p%02d' "$i").png"; done
cores=$(nproc)
jobs_list=(1 2 4 8 "$cores")
declare -A best=()
for n in "${jobs_list[@]}"; do best[$n]=; done
for ((i = 0; i < runs; ++i)); do
  for n in "${jobs_list[@]}"; do
    rm -rf "$work/out"
    t=$(timed "$colorcli" apply --exp "$work/batch.exp" "$work"/in/*.png --out-dir "$work/out" --jobs "$n")
    best[$n]=$(min "$t" ${best[$n]})
  done
done
for n in "${jobs_list[@]}"; do
  speedup=$(ratio "${best[1]}" "${best[$n]}")
  printf -- '--jobs %-3s %8.3f s   %6sx --jobs 1   %.2f of %s' "$n" "${best[$n]}" "$speedup" \
    "$(echo "$speedup / $n" | bc -l)" "$n"
  [ "$n" = "$cores" ] && printf '   (target 0.70 x %s cores = %.1fx)' "$cores" "$(echo "0.7 * $cores" | bc -l)"
  printf '\n'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
