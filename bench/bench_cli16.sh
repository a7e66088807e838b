#!/usr/bin/env bash
# colorcli on 16-bit photographs beside ImageMagick, in one run:
#  1. `colorcli solve` with a white and a black region on a 6000x4000 16-bit TIFF (uncompressed, as
#     raw converters write it) and a 16-bit PNG, written in the input's format and depth, against
#     `convert in -channel R -level ... out` with the same levels; runs alternate, best of each.
#  2. What carrying metadata costs: the 8-bit solve of today's benchmark on the PNG without and
#     with a 0.5 MB profile, EXIF, XMP and texts; the ratio should stay within 1.02.
# The photograph is bench_cli.sh's (from Debian's python3-skimage coffee.png).
# Usage: bench/bench_cli16.sh [COLORCLI] [RUNS]   (COLORCLI defaults to build/release's)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
colorcli=${1:-$root/build/release/tools/colorcli/colorcli}
runs=${2:-3}
[ -x "$colorcli" ] || { echo "bench_cli16.sh: build colorcli first (scripts/build.sh release)" >&2; exit 2; }
command -v convert >/dev/null || { echo "bench_cli16.sh: ImageMagick's convert is not installed" >&2; exit 2; }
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

for input in "$tif16" "$lzw16" "$png16"; do
  ext=${input##*.}
  echo
  echo "== solve on $(basename "$input") (best of $runs, runs alternate) =="
  im=() ours=()
  for ((i = 0; i < runs; ++i)); do
    # shellcheck disable=SC2086
    im+=("$(timed convert "$input" $levels "$work/im.$ext")")
    ours+=("$(timed "$colorcli" solve "$input" "${regions[@]}" --out "$work/ours.$ext")")
  done
  tim=$(min "${im[@]}") tours=$(min "${ours[@]}")
  printf '%-40s %8.3f s %11d bytes  %s\n' "ImageMagick convert -level" "$tim" "$(stat -c %s "$work/im.$ext")" \
    "$(identify -format '%z-bit' "$work/im.$ext")"
  printf '%-40s %8.3f s %11d bytes  %s   %sx faster than ImageMagick (target 3x)\n' "colorcli solve --out" \
    "$tours" "$(stat -c %s "$work/ours.$ext")" "$(identify -format '%z-bit' "$work/ours.$ext")" \
    "$(ratio "$tim" "$tours")"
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
