#!/usr/bin/env bash
# Makes the release folder dist/: the installer, a portable zip, the Linux colorcli, the symbols of
# every shipped program (they ship stripped) and SHA256SUMS, all carrying the version of the top
# CMakeLists.txt (the same number is in every version block). The same sources and build give the
# same files: every archive is made with fixed times (the last commit's), order and owners.
# Usage: scripts/release.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build}
dist=$root/dist

version=$(sed -n 's/^project(Tintgate VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }

"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" release
"$root/scripts/build.sh" win64
"$root/scripts/build.sh" win32
cmake --build "$build/win32" --target installer

win32=$build/win32 win64=$build/win64
rm -rf "$dist"
mkdir -p "$dist"
cp "$win32/Tintgate-Setup.exe" "$dist/Tintgate-$version-Setup.exe"

# Fixed times and order for the archives: the time of the last commit (or of the version line).
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y "$root/CMakeLists.txt")}
export TZ=UTC
stamp() { find "$1" -exec touch -h -d "@$epoch" {} +; }
# zip of the folder `name` inside `dir`, entries sorted, without extra fields (uid, times).
zip_sorted() {
  local dir=$1 name=$2 out=$3
  stamp "$dir/$name"
  rm -f "$out"
  (cd "$dir" && find "$name" -print | LC_ALL=C sort | zip -q -X -D -@ "$out")
}
# Stripped copies ship; the symbols go to the symbols folder, named in each file's debug link.
symbols=$build/release-staging/symbols
split_symbols() {
  local file=$1 objcopy=$2 debug built
  debug="$symbols/$(basename "$file").debug"
  # objcopy stamps PE files with SOURCE_DATE_EPOCH, else with the time of the run: the build's time
  built=$(stat -c %Y "$file")
  SOURCE_DATE_EPOCH=$built "$objcopy" --only-keep-debug "$file" "$debug"
  SOURCE_DATE_EPOCH=$built "$objcopy" -p --strip-all --add-gnu-debuglink="$debug" "$file"
}
pe_objcopy=x86_64-w64-mingw32-objcopy # reads 32-bit and 64-bit programs

# Portable: the program folder as the installer ships it, both modules, both hosts.
name=Tintgate-$version-portable
portable=$build/release-staging/$name
rm -rf "$build/release-staging"
mkdir -p "$portable/Plug-ins" "$symbols"
# What the installer ships, stripped already (its symbols staged beside it), and the hosts and colorcli.
cp -r "$win32/installer/stage/program/." "$portable/"
cp "$win32/installer/stage/modules/Tintgate.8bf" "$win32/installer/stage/modules/Tintgate64.8bf" "$portable/Plug-ins/"
cp "$win32/installer/stage/symbols/"*.debug "$symbols/"
cp -p "$win32/tools/filterhost/filterhost.exe" "$win64/tools/filterhost/filterhost64.exe" "$portable/"
cp -p "$win32/tools/colorcli/colorcli.exe" "$portable/colorcli.exe"
cp -p "$win64/tools/colorcli/colorcli.exe" "$portable/colorcli64.exe"
for f in filterhost.exe filterhost64.exe colorcli.exe colorcli64.exe; do
  split_symbols "$portable/$f" "$pe_objcopy"
done
cat >"$portable/register.cmd" <<'CMD'
@echo off
rem Tells the filter modules where this folder's workspace is, as the installer does; run it as
rem administrator. "register.cmd /u" removes the entry again.
set key=HKLM\SOFTWARE\Brenholt\Photo Plugins\Chromira
if /i "%~1"=="/u" goto remove
reg add "%key%" /ve /t REG_SZ /d "%~dp0Color.exe" /f /reg:32 >nul
if errorlevel 1 goto fail
if not defined ProgramW6432 goto registered
reg add "%key%" /ve /t REG_SZ /d "%~dp0Color64.exe" /f /reg:64 >nul
if errorlevel 1 goto fail
:registered
echo Registered. Copy Plug-ins\Tintgate64.8bf (64-bit editors) or Plug-ins\Tintgate.8bf (32-bit editors)
echo into the plug-in folder of your editor.
set status=0
goto end
:remove
reg delete "%key%" /f /reg:32 >nul 2>&1
if not defined ProgramW6432 goto removed
reg delete "%key%" /f /reg:64 >nul 2>&1
:removed
echo Removed.
set status=0
goto end
:fail
echo The registry entry could not be written: run register.cmd as administrator
echo (right-click it, "Run as administrator").
set status=1
:end
rem Started from Explorer, its window would close before the message could be read.
echo %cmdcmdline% | find /i "%~nx0" >nul && pause
exit /b %status%
CMD
sed -i 's/$/\r/' "$portable/register.cmd"
cat >"$portable/README.txt" <<TXT
Chromira Plugin $version, portable

Color.exe, Color64.exe   the correction workspace (32-bit and 64-bit) and its Language folder
Plug-ins\\Tintgate.8bf    the filter module for 32-bit photo editors
Plug-ins\\Tintgate64.8bf  the filter module for 64-bit photo editors
filterhost.exe, filterhost64.exe
                         run a filter module on an image file without an editor:
                         filterhost64.exe Plug-ins\\Tintgate64.8bf photo.png corrected.png
colorcli.exe, colorcli64.exe
                         the correction on the command line (colorcli64.exe --help); images are
                         read and written through the Windows Imaging Component
register.cmd             writes the registry value the modules read (run it as administrator,
                         once, after unpacking or moving this folder; "register.cmd /u" removes it)

Until register.cmd has run, the filter cannot find the workspace: the editor shows
'Execute application "" error: 87'. Run register.cmd, then start the filter again.

Keep this folder writable: the workspace saves its point lists, collections and experiences here.

Tintgate-$version-Setup.exe installs the workspace (Color.exe, Color64.exe with the Language
folder, the examples and the help), both filter modules into the editors' plug-in folders it
finds, the registry values and an uninstaller. It does not install filterhost or colorcli: take
them from this folder.

Version: $version is the version of every file here (their version blocks and manifests). The
workspace's title shows "Chromira Plugin 3.2.0" and the filter's About box "Version: 3.0.0":
those are the product's own texts, not the release's number.
TXT
sed -i 's/$/\r/' "$portable/README.txt"
zip_sorted "$build/release-staging" "$name" "$dist/$name.zip"

# colorcli for Linux (it links the system's libpng, libjpeg and libtiff).
cli=colorcli-$version-linux-x86_64
mkdir -p "$build/release-staging/$cli"
cp -p "$build/release/tools/colorcli/colorcli" "$build/release-staging/$cli/"
split_symbols "$build/release-staging/$cli/colorcli" objcopy
stamp "$build/release-staging/$cli"
tar -C "$build/release-staging" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$cli" | gzip -n -9 >"$dist/$cli.tar.gz"

# The symbols of every shipped program, for reading a crash report: <file>.debug, as each file's
# debug link names it.
syms=Tintgate-$version-symbols
mv "$symbols" "$build/release-staging/$syms"
zip_sorted "$build/release-staging" "$syms" "$dist/$syms.zip"

echo "$version" >"$dist/VERSION"
(cd "$dist" && sha256sum -- * >SHA256SUMS)
ls -l "$dist"
unzip -l "$dist/$name.zip"
