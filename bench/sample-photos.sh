# Sourced by the colorcli benchmarks: the sample photograph, skimage/data/coffee.png from Debian's
# python3-skimage package (fetched with `apt-get download`, unpacked with `dpkg-deb -x`, nothing
# installed), kept in $cache, and its 6000x4000 enlargement with a little noise, so that it
# compresses like a camera's picture.
# Needs: cache (the folder). Sets: photo (the 6000x4000 PNG).
mkdir -p "$cache"
if [ ! -f "$cache/coffee.png" ]; then
  (cd "$cache" && rm -f python3-skimage_*.deb && apt-get download -q python3-skimage >/dev/null &&
   dpkg-deb -x python3-skimage_*.deb unpacked &&
   cp "$(find unpacked -path '*/skimage/data/coffee.png' | head -n 1)" coffee.png &&
   rm -rf unpacked python3-skimage_*.deb)
fi
photo=$cache/photo-6000x4000.png
if [ ! -f "$photo" ]; then
  convert "$cache/coffee.png" -filter Lanczos -resize 6000x4000! -attenuate 0.25 +noise Gaussian "$photo"
fi
