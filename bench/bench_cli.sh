#!/usr/bin/env bash
# colorcli end to end beside the fastest tools a photographer could use instead, in one run.
#  1. A strong correction: the sample photograph is given a warm cast by a known transform (red
#     kept, green x0.85, blue x0.6, blacks lifted), and `colorcli solve` takes it out from real
#     regions: the blocks that are brightest and darkest in the photograph before the cast.
#  2. `colorcli apply` of that correction to JPEG, LZW TIFF and PNG at 24 and 96 MP, against
#     `vips maplut` (libvips) and `convert -clut` (ImageMagick) with the same tables and the same
#     encoder settings. Runs alternate; each ratio is the median of the ratios of paired runs.
#     Peak resident memory (GNU time) and the output's size are reported per tool, and the outputs
#     are checked to be pixel-identical to vips' (JPEG: same quality, tables and subsampling).
#  3. `colorcli apply` on 64 photographs of 3000x2000 PNG at several --jobs, against --jobs 1.
# Usage: bench/bench_cli.sh [COLORCLI] [RUNS] [SIZES]
#   COLORCLI defaults to build/release's; RUNS to 3; SIZES to "24 96" (megapixels, of 24 and 96).
# Needs: scripts/setup-deps.sh --bench (libvips-tools), scripts/build.sh release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
colorcli=${1:-$root/build/release/tools/colorcli/colorcli}
runs=${2:-3}
sizes=${3:-24 96}
[ -x "$colorcli" ] || { echo "bench_cli.sh: build colorcli first (scripts/build.sh release)" >&2; exit 2; }
for tool in convert vips /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_cli.sh: $tool is missing (scripts/setup-deps.sh --bench)" >&2; exit 2; }
done
cache=$root/build/sample-photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/sample-photos.sh"

# Seconds and peak resident kilobytes of one run of "$@", as "seconds kilobytes".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
    { cat "$work/stderr.txt" >&2; echo "bench_cli.sh: failed: $*" >&2; exit 1; }
  cat "$work/time.txt"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
# Pixels that differ in any channel between two images (libvips counts them; ImageMagick's
# policy refuses the large ones).
differing() {
  vips relational "$1" "$2" "$work/ne.v" noteq && vips bandbool "$work/ne.v" "$work/ne1.v" or &&
    printf '%.0f' "$(echo "$(vips avg "$work/ne1.v") / 255 * $(vipsheader -f width "$1") * $(vipsheader -f height "$1")" | bc -l)"
  rm -f "$work/ne.v" "$work/ne1.v"
}

echo "machine: $(nproc) cores for this process, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(convert -version | head -n 1)"
echo "$(vips --version)"

# --- the cast and the correction, on the 6000x4000 photograph
cast=(-channel G -evaluate multiply 0.85 -channel B -evaluate multiply 0.6 +channel -level -6%,100%)
read -r wx wy bx by < <(convert "$cache/coffee.png" -resize 60x40! -colorspace gray txt:- |
  awk -F'[,: ()]+' 'NR > 1 { v = $4; if (hi == "" || v > hi) { hi = v; wx = $1; wy = $2 }
                             if (lo == "" || v < lo) { lo = v; bx = $1; by = $2 } }
                    END { print wx, wy, bx, by }')
regions=(--white "$((wx * 100)),$((wy * 100)),$((wx * 100 + 100)),$((wy * 100 + 100))"
         --black "$((bx * 100)),$((by * 100)),$((bx * 100 + 100)),$((by * 100 + 100))")
declare -A input=()
for mp in $sizes; do
  case $mp in
    24) geometry=6000x4000 ;;
    96) geometry=12000x8000 ;;
    *) echo "bench_cli.sh: sizes are 24 and 96" >&2; exit 2 ;;
  esac
  base=$cache/cast-$geometry
  if [ ! -f "$base.png" ]; then
    if [ "$mp" = 24 ]; then
      convert "$photo" -filter Lanczos -resize "$geometry!" "${cast[@]}" "$base.ppm"
    else
      # Debian's ImageMagick policy refuses images this large: libvips doubles the 24 MP one.
      vips resize "$cache/cast-6000x4000.png" "$base.ppm" 2 --kernel lanczos3
    fi
    vips copy "$base.ppm" "$base.jpg[Q=90,subsample_mode=on]"
    vips copy "$base.ppm" "$base.tif[compression=lzw]"
    vips copy "$base.ppm" "$base.png"
    rm -f "$base.ppm"
  fi
  input[$mp]=$base
done
first=$(echo "$sizes" | cut -d' ' -f1)
"$colorcli" solve "${input[$first]}.png" "${regions[@]}" --lut "$work/lut.json" --exp-out "$work/cast.exp" >/dev/null
# The same tables as a 256x1 image for vips maplut and ImageMagick's -clut.
python3 - "$work/lut.json" "$work/lut.ppm" <<'EOF'
import json, sys
t = json.load(open(sys.argv[1]))["tables"]
with open(sys.argv[2], "wb") as f:
    f.write(b"P6 256 1 255\n" + bytes(v for i in range(256) for v in (t[2][i], t[1][i], t[0][i])))
EOF
python3 - "$work/lut.json" <<'EOF'
import json, sys
t = json.load(open(sys.argv[1]))["tables"]
for name, c in (("red", 2), ("green", 1), ("blue", 0)):
    print("correction %-5s: 0->%3d 64->%3d 128->%3d 192->%3d 255->%3d" % (name, t[c][0], t[c][64], t[c][128], t[c][192], t[c][255]))
EOF
echo "regions: ${regions[*]}"

echo
printf '%-14s %-11s %8s %9s %12s   %s\n' "input" "tool" "seconds" "peak MB" "bytes" "ratio (median of pairs) / pixels differing from vips"
for mp in $sizes; do
  for ext in jpg tif png; do
    in=${input[$mp]}.$ext
    case $ext in
      jpg) vipsout="$work/vips.jpg[Q=90,subsample_mode=on]" imopt=(-quality 90 -sampling-factor 2x2) ;;
      tif) vipsout="$work/vips.tif[compression=lzw]" imopt=(-compress LZW) ;;
      png) vipsout="$work/vips.png" imopt=() ;;
    esac
    declare -a tc=() tv=() ti=()
    mc=0 mv=0 mi=0
    for ((i = 0; i < runs; ++i)); do
      rm -rf "$work/out"
      read -r s m < <(measure "$colorcli" apply --exp "$work/cast.exp" "$in" --out-dir "$work/out")
      tc+=("$s") && ((m > mc)) && mc=$m
      read -r s m < <(measure vips maplut "$in" "$vipsout" "$work/lut.ppm")
      tv+=("$s") && ((m > mv)) && mv=$m
      if [ "$mp" = 24 ]; then
        read -r s m < <(measure convert "$in" "$work/lut.ppm" -interpolate Integer -clut "${imopt[@]}" "$work/im.$ext")
        ti+=("$s") && ((m > mi)) && mi=$m
      fi
    done
    pv=() pi=()
    for ((i = 0; i < runs; ++i)); do
      pv+=("$(echo "${tv[$i]} / ${tc[$i]}" | bc -l)")
    done
    for ((i = 0; i < ${#ti[@]}; ++i)); do pi+=("$(echo "${ti[$i]} / ${tc[$i]}" | bc -l)"); done
    out=$work/out/$(basename "$in")
    label="$(basename "$in" | sed 's/^cast-//')"
    versus_im=", not run beside ImageMagick"
    ((${#ti[@]})) && versus_im=$(printf ', %.2fx ImageMagick' "$(median "${pi[@]}")")
    printf '%-14s %-11s %8.2f %9d %12d   %.2fx vips%s / %s\n' "$label" colorcli "$(median "${tc[@]}")" \
      $((mc / 1024)) "$(stat -c %s "$out")" "$(median "${pv[@]}")" "$versus_im" \
      "$(differing "$out" "$work/vips.$ext")"
    printf '%-14s %-11s %8.2f %9d %12d\n' "" "vips" "$(median "${tv[@]}")" $((mv / 1024)) "$(stat -c %s "$work/vips.$ext")"
    if ((${#ti[@]})); then
      printf '%-14s %-11s %8.2f %9d %12d   / %s\n' "" "ImageMagick" "$(median "${ti[@]}")" $((mi / 1024)) \
        "$(stat -c %s "$work/im.$ext")" "$(differing "$work/im.$ext" "$work/vips.$ext")"
    else
      printf '%-14s %-11s   (refused by Debian'"'"'s resource policy at this size)\n' "" "ImageMagick"
    fi
  done
done
echo "(raw pixels: 24 MP = 72 MB, 96 MP = 288 MB)"

echo
echo "== apply on 64 photographs of 3000x2000 PNG =="
small=$cache/cast-3000x2000.png
[ -f "$small" ] || convert "$photo" -filter Lanczos -resize 3000x2000! "${cast[@]}" "$small"
mkdir -p "$work/in"
for ((i = 0; i < 64; ++i)); do cp "$small" "$work/in/$(printf 'p%02d' "$i").png"; done
cores=$(nproc)
jobs_list=(1 2 4 8 "$cores")
declare -A best=()
for n in "${jobs_list[@]}"; do best[$n]=; done
for ((i = 0; i < runs; ++i)); do
  for n in "${jobs_list[@]}"; do
    rm -rf "$work/out"
    read -r t _ < <(measure "$colorcli" apply --exp "$work/cast.exp" "$work"/in/*.png --out-dir "$work/out" --jobs "$n")
    best[$n]=$(printf '%s\n' "$t" ${best[$n]} | sort -g | head -n 1)
  done
done
for n in "${jobs_list[@]}"; do
  speedup=$(ratio "${best[1]}" "${best[$n]}")
  printf -- '--jobs %-3s %8.3f s   %6sx --jobs 1   %.2f of %s\n' "$n" "${best[$n]}" "$speedup" \
    "$(echo "$speedup / $n" | bc -l)" "$n"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
