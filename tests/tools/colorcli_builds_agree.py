#!/usr/bin/env python3
"""colorcli.exe under Wine against the Linux colorcli on the same files and options.

Formats: images of every kind the readers meet (made here with ImageMagick) are corrected by both
builds; the exit codes, the messages and the bytes of every output must be the same.
Bad files: the bad-file table (written by colorcli_bad_images) is refused by both builds with the
same words, and each run's peak memory (the kernel's high-water mark of the process) stays within
a budget over the same program's run on a small valid image. The figures are printed.

Exit status 0 when all agree, 1 otherwise, 77 when the Linux colorcli is not there to compare.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import struct
import tempfile
import threading
import zlib
import time

WINE_LINE = re.compile(r"^([0-9a-f]{4}:(err|fixme|warn|trace):|wine: )")
BUDGET = 64 << 20  # bytes over the program's own run on a small image

# name, ImageMagick arguments that make it from the picture base.png
FIXTURES = [
    ("rgb8.png", ["PNG24:{out}"]),
    ("rgba8.png", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel", "PNG32:{out}"]),
    ("gray8.png", ["-colorspace", "Gray", "-define", "png:color-type=0", "-depth", "8", "{out}"]),
    ("graya8.png", ["-colorspace", "Gray", "-alpha", "set", "-define", "png:color-type=4", "-depth", "8",
                    "{out}"]),
    ("gray2.png", ["-colorspace", "Gray", "-define", "png:color-type=0", "-depth", "2", "{out}"]),
    ("palette.png", ["-colors", "40", "PNG8:{out}"]),
    ("rgb16.png", ["-depth", "16", "PNG48:{out}"]),
    ("rgba16.png", ["-alpha", "set", "-depth", "16", "PNG64:{out}"]),
    ("gray16.png", ["-colorspace", "Gray", "-define", "png:color-type=0", "-depth", "16", "{out}"]),
    ("interlaced.png", ["-interlace", "PNG", "PNG24:{out}"]),
    ("rgb8.tif", ["-depth", "8", "-compress", "lzw", "{out}"]),
    ("rgb8-deflate.tif", ["-depth", "8", "-compress", "zip", "{out}"]),
    ("rgb8-jpeg.tif", ["-depth", "8", "-compress", "jpeg", "{out}"]),
    ("rgb8-zstd.tif", ["-depth", "8", "-compress", "zstd", "{out}"]),
    ("rgb8-lzma.tif", ["-depth", "8", "-compress", "lzma", "{out}"]),
    ("rgb8-packbits.tif", ["-depth", "8", "-compress", "rle", "{out}"]),
    ("bilevel-g4.tif", ["-monochrome", "-compress", "group4", "{out}"]),
    ("rgba8.tif", ["-alpha", "set", "-depth", "8", "{out}"]),
    ("rgb16.tif", ["-depth", "16", "{out}"]),
    ("gray8.tif", ["-colorspace", "Gray", "-depth", "8", "{out}"]),
    ("gray16.tif", ["-colorspace", "Gray", "-depth", "16", "{out}"]),
    ("palette.tif", ["-colors", "40", "-type", "Palette", "{out}"]),
    ("rgb.jpg", ["-quality", "90", "{out}"]),
    ("gray.jpg", ["-colorspace", "Gray", "-quality", "90", "{out}"]),
    ("progressive.jpg", ["-interlace", "JPEG", "{out}"]),
    ("cmyk.jpg", ["-colorspace", "CMYK", "{out}"]),
    ("rgb.bmp", ["BMP3:{out}"]),
    ("rgb.ppm", ["{out}"]),
]
OUTPUTS = ["png", "jpg", "tif"]


# A small EXIF block (TIFF structure: orientation 6) and a profile-shaped blob; the readers carry
# both as bytes, so they need not describe anything real.
EXIF = b"MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00"
ICC = struct.pack(">I", 200) + b"tint" + bytes(range(192))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def with_png_metadata(png):
    """The PNG with a profile, EXIF, a text chunk and a resolution after its header chunk."""
    extra = (png_chunk(b"iCCP", b"tint\x00\x00" + zlib.compress(ICC)) + png_chunk(b"eXIf", EXIF) +
             png_chunk(b"tEXt", b"Comment\x00kept as it was") + png_chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1)))
    return png[:33] + extra + png[33:]


def with_jpeg_metadata(jpeg):
    """The JPEG with an EXIF and a profile segment after its start."""
    app1 = b"Exif\x00\x00" + EXIF
    app2 = b"ICC_PROFILE\x00\x01\x01" + ICC
    return (jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 +
            b"\xff\xe2" + struct.pack(">H", len(app2) + 2) + app2 + jpeg[2:])


def holds_profile(data):
    """Whether a written file carries ICC: verbatim in JPEG and TIFF, deflated in PNG's iCCP."""
    if ICC in data:
        return True
    at = data.find(b"iCCP")
    if at < 4:
        return False
    size = struct.unpack(">I", data[at - 4:at])[0]
    body = data[at + 4:at + 4 + size]
    name_end = body.find(b"\x00")
    try:
        return zlib.decompress(body[name_end + 2:]) == ICC
    except zlib.error:
        return False


class Run:
    def __init__(self, code, out, err, peak):
        self.code, self.out, self.err, self.peak = code, out, err, peak


def high_water(marker, done):
    """The largest VmHWM (bytes) seen of a process whose command line holds every string of
    marker, watched until done is set. The 64-bit Wine runs the program in a process of its own,
    not the one started here; the kernel's high-water mark only grows, so the last reading before the
    process ends is its peak."""
    pid, peak = None, 0
    while True:
        finished = done.is_set()
        if pid is None:
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        words = f.read().decode("utf-8", "replace").split("\0")
                except OSError:
                    continue
                # Wine shows the program's command line: its path (Windows or Unix), then its arguments.
                if words[0].lower().endswith(marker[0].lower()) and words[1:len(marker)] == marker[1:]:
                    pid = entry
                    break
        if pid is not None:
            try:
                with open(f"/proc/{pid}/status") as f:
                    for l in f:
                        if l.startswith("VmHWM:"):
                            peak = max(peak, int(l.split()[1]) * 1024)
            except OSError:
                pass
        if finished:
            return peak
        time.sleep(0.002)


def run(command, cwd, marker=None):
    """Runs command in cwd. The peak is the program's maximum resident size in bytes: GNU time's
    for the Linux build (a child of this interpreter would start from the interpreter's size),
    the watched high-water mark for a Windows program (marker: strings of its command line)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        done = threading.Event()
        watch = None
        if marker:
            pool = concurrent.futures.ThreadPoolExecutor(1)
            watch = pool.submit(high_water, marker, done)
        code = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name] + command, cwd=cwd,
                              stdout=out, stderr=err, stdin=subprocess.DEVNULL).returncode
        done.set()
        out.seek(0)
        err.seek(0)
        # Wine's own lines are not the program's; a Windows program's lines end in CR LF.
        text = "".join(l for l in err.read().decode("utf-8", "replace").splitlines(True) if not WINE_LINE.match(l))
        kb = peak.read().strip().splitlines()
        bytes_ = watch.result() if watch else (int(kb[-1]) * 1024 if kb else 0)
        if watch:
            pool.shutdown()
        return Run(code, Text(out.read().decode("utf-8", "replace")), Text(text), bytes_)


def Text(s):
    return s.replace("\r\n", "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="colorcli.exe")
    ap.add_argument("--wine", default="wine")
    ap.add_argument("--linux", help="the Linux colorcli")
    ap.add_argument("--bad-images", required=True, help="colorcli_bad_images(.exe)")
    a = ap.parse_args()
    if not a.linux or not os.access(a.linux, os.X_OK):
        print(f"no Linux colorcli at {a.linux}: nothing to compare with")
        return 77
    win = [a.wine, os.path.abspath(a.exe)]
    lin = [os.path.abspath(a.linux)]
    a.bad_images = os.path.abspath(a.bad_images)
    failures = []
    work = tempfile.mkdtemp(prefix="tintgate-builds-agree-")
    try:
        subprocess.run(["convert", "-size", "61x43", "-seed", "7", "plasma:tomato-steelblue",
                        "-depth", "8", "PNG24:base.png"], cwd=work, check=True)
        for name, args in FIXTURES:
            subprocess.run(["convert", "base.png"] + [x.format(out=name) for x in args], cwd=work, check=True)
        for name, source, add in (("meta.png", "rgb8.png", with_png_metadata),
                                  ("meta16.png", "rgb16.png", with_png_metadata),
                                  ("meta.jpg", "rgb.jpg", with_jpeg_metadata)):
            with open(os.path.join(work, source), "rb") as f, open(os.path.join(work, name), "wb") as g:
                g.write(add(f.read()))
        FIXTURES.extend([("meta.png", []), ("meta16.png", []), ("meta.jpg", [])])
        for build in ("lin", "win"):
            os.mkdir(os.path.join(work, build))

        def both(args_for):
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                l = pool.submit(run, lin + args_for("lin"), work)
                w = pool.submit(run, win + args_for("win"), work, ["colorcli.exe"] + args_for("win"))
                return l.result(), w.result()

        def same_files(what, lpath, wpath):
            lp, wp = os.path.join(work, lpath), os.path.join(work, wpath)
            if os.path.exists(lp) != os.path.exists(wp):
                failures.append(f"{what}: written by {'Linux' if os.path.exists(lp) else 'Windows'} only")
            elif os.path.exists(lp) and open(lp, "rb").read() != open(wp, "rb").read():
                failures.append(f"{what}: the files differ ({os.path.getsize(lp)} and {os.path.getsize(wp)} bytes)")

        # Every fixture into every written format.
        jobs = [(name, ext) for name, _ in FIXTURES for ext in OUTPUTS]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(
                lambda j: (j, both(lambda b: ["solve", j[0], "--auto", "--out", f"{b}/{j[0]}.{j[1]}"])), jobs))
        read = {}
        for (name, ext), (l, w) in results:
            what = f"{name} -> {ext}"
            read[name] = l.code == 0
            if (l.code, l.err) != (w.code, w.err.replace("win/", "lin/")):
                failures.append(f"{what}: Linux {l.code} {l.err.strip()!r}, Windows {w.code} {w.err.strip()!r}")
            same_files(what, f"lin/{name}.{ext}", f"win/{name}.{ext}")
        for name in ("meta.png", "meta16.png", "meta.jpg"):
            for ext in OUTPUTS:
                out = os.path.join(work, "win", f"{name}.{ext}")
                if os.path.exists(out) and not holds_profile(open(out, "rb").read()):
                    failures.append(f"{name} -> {ext}: the profile was not kept")
        print("formats read by both builds:", " ".join(n for n, ok in read.items() if ok))
        print("formats refused by both builds:", " ".join(n for n, ok in read.items() if not ok))

        # Options that change the bytes written.
        option_cases = [("rgb.jpg", "jpg", ["--quality", "40"]), ("rgb8.png", "jpg", ["--quality", "100"]),
                        ("rgb16.png", "png", ["--depth", "8"]), ("rgb8.tif", "tif", ["--depth", "16"]),
                        ("meta.jpg", "jpg", ["--strip"]), ("meta.png", "tif", ["--strip"]),
                        ("rgb8.png", "png", ["--png-compression", "small"])]
        for i, (name, ext, options) in enumerate(option_cases):
            l, w = both(lambda b: ["solve", name, "--auto", "--out", f"{b}/option{i}.{ext}"] + options)
            what = f"{name} {' '.join(options)} -> {ext}"
            if (l.code, w.code) != (0, 0) or l.err != w.err.replace("win/", "lin/"):
                failures.append(f"{what}: Linux {l.code} {l.err!r}, Windows {w.code} {w.err!r}")
            same_files(what, f"lin/option{i}.{ext}", f"win/option{i}.{ext}")
        sizes = [os.path.getsize(os.path.join(work, "win", f"option{i}.jpg")) for i in (0, 1)]
        print(f"JPEG of the 61x43 picture at quality 40 and 100: {sizes[0]} and {sizes[1]} bytes")

        # An experience solved on one image, applied to all of them, and its 1D and 3D tables.
        l, w = both(lambda b: ["solve", "rgb8.png", "--white", "2,2,12,10", "--black", "40,30,58,40",
                               "--exp-out", f"{b}/e.exp", "--lut", f"{b}/lut.json"])
        if (l.code, w.code) != (0, 0):
            failures.append(f"solve --exp-out: Linux {l.code} {l.err!r}, Windows {w.code} {w.err!r}")
        same_files("experience", "lin/e.exp", "win/e.exp")
        same_files("lut", "lin/lut.json", "win/lut.json")
        names = [n for n, _ in FIXTURES]
        l, w = both(lambda b: ["apply", "--exp", f"{b}/e.exp", "--jobs", "3", "--out-dir", f"{b}/applied"] + names)
        # The Windows build names its outputs with its own separator.
        def same_text(t):
            return t.replace("win/applied\\", "win/applied/").replace("win/", "lin/")
        # The notes about gray images come from the threads as each image is done, in no set order.
        def lines(t):
            return sorted(t.splitlines())
        if (l.code, l.out, lines(l.err)) != (w.code, same_text(w.out), lines(same_text(w.err))):
            failures.append(f"apply: Linux {l.code} {l.out!r} {l.err!r}, Windows {w.code} {w.out!r} {w.err!r}")
        for n in names:
            same_files(f"apply {n}", f"lin/applied/{n}", f"win/applied/{n}")
        for size in ("0", "17"):
            extra = [] if size == "0" else ["--3d", size]
            l, w = both(lambda b: ["export-cube", "--exp", f"{b}/e.exp"] + extra + [f"{b}/t{size}.cube"])
            if (l.code, w.code) != (0, 0):
                failures.append(f"export-cube {size}: Linux {l.code}, Windows {w.code}")
            same_files(f"export-cube {size}", f"lin/t{size}.cube", f"win/t{size}.cube")

        # The bad-file table, with each build's peak over its own run on a small image.
        bad = os.path.join(work, "bad")
        os.mkdir(bad)
        writer = ([a.wine] if a.bad_images.endswith(".exe") else []) + [a.bad_images, "bad"]
        subprocess.run(writer, cwd=work, check=True, stderr=subprocess.DEVNULL)
        table = [line.split("\t") for line in open(os.path.join(bad, "table.tsv"), encoding="utf-8").read().splitlines()]
        base_l, base_w = both(lambda b: ["solve", "rgb8.png", "--auto", "--out", f"{b}/base.png"])
        if base_w.peak == 0 or base_l.peak == 0:
            failures.append("the peak of a run on a small image was not measured")
        print(f"peak memory of a run on a {os.path.getsize(os.path.join(work, 'rgb8.png'))}-byte PNG: "
              f"Linux {base_l.peak / 2**20:.1f} MB, Windows {base_w.peak / 2**20:.1f} MB (the base of the figures below)")
        print(f"{'bad file':60} {'bytes':>7} {'Windows MB over base':>21} {'Linux MB over base':>19}")
        for file, what, says in table:
            l, w = both(lambda b: ["solve", f"bad/{file}", "--auto", "--out", f"{b}/never.png"])
            over_w, over_l = w.peak - base_w.peak, l.peak - base_l.peak
            print(f"{what:60} {os.path.getsize(os.path.join(bad, file)):7} {over_w / 2**20:21.1f} {over_l / 2**20:19.1f}")
            for build, r, over in (("Linux", l, over_l), ("Windows", w, over_w)):
                if r.code != 1 or says not in r.err:
                    failures.append(f"{what}: {build} exit {r.code}, {r.err.strip()!r} (wanted {says!r})")
                if r.peak == 0:
                    failures.append(f"{what}: {build} peak not measured")
                if over > BUDGET:
                    failures.append(f"{what}: {build} peak {over / 2**20:.1f} MB over its base")
            if l.err != w.err:
                failures.append(f"{what}: Linux says {l.err.strip()!r}, Windows {w.err.strip()!r}")
            for b in ("lin", "win"):
                if os.path.exists(os.path.join(work, b, "never.png")):
                    failures.append(f"{what}: an output was written")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    print(f"{len(failures)} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
