#!/usr/bin/env bash
# colorcli on 16-bit photographs beside ImageMagick and libvips, in one run:
#  1. `colorcli solve` with a white and a black region on a 6000x4000 16-bit TIFF (uncompressed, as
#     raw converters write it, and LZW) and a 16-bit PNG, written in the input's format and depth,
#     and `colorcli apply` of the same correction, against `convert in -channel R -level ... out`
#     with the same levels and `vips maplut` with the tables at 16 bits (65536 entries, the 8-bit
#     tables times 257 joined by straight lines: the same work, not the same pixels). Runs
#     alternate; each ratio is the median of the ratios of paired runs; peak resident memory from
#     GNU time.
#  2. What carrying metadata costs: the 8-bit solve of today's benchmark on the PNG without and
#     with a 0.5 MB profile, EXIF, XMP and texts; the ratio should stay within 1.02.
# The photograph is bench_cli.sh's (from Debian's python3-skimage coffee.png).
# Usage: bench/bench_cli16.sh [COLORCLI] [RUNS]   (COLORCLI defaults to build/release's)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
colorcli=${1:-$root/build/release/tools/colorcli/colorcli}
runs=${2:-3}
[ -x "$colorcli" ] || { echo "bench_cli16.sh: build colorcli first (scripts/build.sh release)" >&2; exit 2; }
for tool in convert vips /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_cli16.sh: $tool is missing (scripts/setup-deps.sh --bench)" >&2; exit 2; }
done
cache=$root/build/sample-photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/sample-photos.sh"
# 16 bits with every bit in use: the enlargement is made at 16 bits, then noise.
tif16=$cache/photo16-6000x4000.tif
png16=$cache/photo16-6000x4000.png
if [ ! -f "$tif16" ]; then
  convert "$cache/coffee.png" -depth 16 -filter Lanczos -resize 6000x4000! -attenuate 0.25 +noise Gaussian \
    -depth 16 -compress None "$tif16"
fi
[ -f "$png16" ] || convert "$tif16" -depth 16 -define png:bit-depth=16 "$png16"
lzw16=$cache/photo16-lzw-6000x4000.tif
[ -f "$lzw16" ] || convert "$tif16" -depth 16 -compress LZW "$lzw16"

now() { date +%s.%N; }
timed() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null 2>&1
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
min() { printf '%s\n' "$@" | sort -g | head -n 1; }
# Seconds and peak resident kilobytes of one run of "$@", as "seconds kilobytes".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
    { cat "$work/stderr.txt" >&2; echo "bench_cli16.sh: failed: $*" >&2; exit 1; }
  cat "$work/time.txt"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

echo "machine: $(nproc) cores for this process, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
convert -version | head -n 1
identify "$tif16" "$png16" | sed 's/^/input: /'

read -r wx wy bx by < <(convert "$cache/coffee.png" -resize 60x40! -colorspace gray txt:- |
  awk -F'[,: ()]+' 'NR > 1 { v = $4; if (hi == "" || v > hi) { hi = v; wx = $1; wy = $2 }
                             if (lo == "" || v < lo) { lo = v; bx = $1; by = $2 } }
                    END { print wx, wy, bx, by }')
regions=(--white "$((wx * 100)),$((wy * 100)),$((wx * 100 + 100)),$((wy * 100 + 100))"
         --black "$((bx * 100)),$((by * 100)),$((bx * 100 + 100)),$((by * 100 + 100))")
"$colorcli" solve "$tif16" "${regions[@]}" --lut "$work/lut.json"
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
echo "ImageMagick: convert in $levels out"

"$colorcli" solve "$tif16" "${regions[@]}" --exp-out "$work/c.exp" >/dev/null
python3 - "$work/lut.json" "$work/lut16.ppm" <<'EOF'
import json, struct, sys
t = json.load(open(sys.argv[1]))["tables"]
def at(c, v):
    i = min(254, v // 257)
    a, b = t[c][i] * 257, t[c][i + 1] * 257
    return round(a + (b - a) * (v - i * 257) / 257)
with open(sys.argv[2], "wb") as f:
    f.write(b"P6 65536 1 65535\n")
    f.write(b"".join(struct.pack(">HHH", at(2, v), at(1, v), at(0, v)) for v in range(65536)))
EOF

printf '\n%-28s %-22s %8s %9s %12s   %s\n' "input" "tool" "seconds" "peak MB" "bytes" "ratios (median of pairs)"
for input in "$tif16" "$lzw16" "$png16"; do
  ext=${input##*.}
  case $input in
    "$lzw16") vipsout="$work/vips.tif[compression=lzw]" ;;
    *.tif) vipsout="$work/vips.tif" ;;
    *) vipsout="$work/vips.png" ;;
  esac
  ts=() ta=() tv=() ti=()
  ms=0 ma=0 mv=0 mi=0
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/out"
    read -r t m < <(measure "$colorcli" solve "$input" "${regions[@]}" --out "$work/ours.$ext")
    ts+=("$t") && ((m > ms)) && ms=$m
    read -r t m < <(measure "$colorcli" apply --exp "$work/c.exp" "$input" --out-dir "$work/out")
    ta+=("$t") && ((m > ma)) && ma=$m
    read -r t m < <(measure vips maplut "$input" "$vipsout" "$work/lut16.ppm")
    tv+=("$t") && ((m > mv)) && mv=$m
    # shellcheck disable=SC2086
    read -r t m < <(measure convert "$input" $levels "$work/im.$ext")
    ti+=("$t") && ((m > mi)) && mi=$m
  done
  psi=() pav=() pai=()
  for ((i = 0; i < runs; ++i)); do
    psi+=("$(echo "${ti[$i]} / ${ts[$i]}" | bc -l)")
    pav+=("$(echo "${tv[$i]} / ${ta[$i]}" | bc -l)")
    pai+=("$(echo "${ti[$i]} / ${ta[$i]}" | bc -l)")
  done
  name=$(basename "$input")
  printf '%-28s %-22s %8.2f %9d %12d   %.2fx ImageMagick (target 3x)\n' "$name" "colorcli solve --out" \
    "$(median "${ts[@]}")" $((ms / 1024)) "$(stat -c %s "$work/ours.$ext")" "$(median "${psi[@]}")"
  printf '%-28s %-22s %8.2f %9d %12d   %.2fx vips, %.2fx ImageMagick\n' "" "colorcli apply" \
    "$(median "${ta[@]}")" $((ma / 1024)) "$(stat -c %s "$work/out/$name")" "$(median "${pav[@]}")" \
    "$(median "${pai[@]}")"
  printf '%-28s %-22s %8.2f %9d %12d\n' "" "vips maplut" "$(median "${tv[@]}")" $((mv / 1024)) \
    "$(stat -c %s "$work/vips.$ext")"
  printf '%-28s %-22s %8.2f %9d %12d   %s\n' "" "ImageMagick -level" "$(median "${ti[@]}")" $((mi / 1024)) \
    "$(stat -c %s "$work/im.$ext")" \
    "depth: ours $(identify -format '%z' "$work/ours.$ext"), ImageMagick's $(identify -format '%z' "$work/im.$ext")"
done

echo
echo "== metadata on the 8-bit solve of $(basename "$photo") (best of $runs, runs alternate) =="
# A PNG with a 0.5 MB profile (random bytes: carried, never parsed), EXIF and text chunks, the
# pixels unchanged.
"$colorcli" solve "$photo" --out "$work/plain.png"
python3 - "$work/plain.png" "$work/withmeta.png" <<'EOF'
import os, struct, sys, zlib
data = open(sys.argv[1], "rb").read()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
exif = b"II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0" + os.urandom(20000)
extra = (chunk(b"iCCP", b"bench\0\0" + zlib.compress(os.urandom(512 * 1024))) + chunk(b"eXIf", exif) +
         chunk(b"tEXt", b"Comment\0bench"))
open(sys.argv[2], "wb").write(data[:33] + extra + data[33:])
EOF
plain=() meta=()
for ((i = 0; i < runs; ++i)); do
  plain+=("$(timed "$colorcli" solve "$work/plain.png" "${regions[@]}" --out "$work/o1.png")")
  meta+=("$(timed "$colorcli" solve "$work/withmeta.png" "${regions[@]}" --out "$work/o2.png")")
done
tp=$(min "${plain[@]}") tm=$(min "${meta[@]}")
printf '%-40s %8.3f s\n' "without metadata" "$tp"
printf '%-40s %8.3f s   %s of the time without (target at most 1.02)\n' "with profile and text" "$tm" "$(ratio "$tm" "$tp")"
identify -verbose "$work/o2.png" 2>/dev/null | grep -iE "profile-(icc|exif)|comment" | sed 's/^ */kept: /'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
