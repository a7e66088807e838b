#!/usr/bin/env bash
# Makes the release folder dist/: the installer, a portable zip, the Linux colorcli and SHA256SUMS,
# all carrying the version of the top CMakeLists.txt (the same number is in every version block).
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

# Portable: the program folder as the installer ships it, both modules, both hosts.
name=Tintgate-$version-portable
portable=$build/release-staging/$name
rm -rf "$build/release-staging"
mkdir -p "$portable/Plug-ins"
cp -r "$win32/installer/stage/program/." "$portable/"
cp "$win32/src/bridge/Tintgate.8bf" "$win64/src/bridge/Tintgate64.8bf" "$portable/Plug-ins/"
cp "$win32/tools/filterhost/filterhost.exe" "$win64/tools/filterhost/filterhost64.exe" "$portable/"
cp "$win32/tools/colorcli/colorcli.exe" "$portable/colorcli.exe"
cp "$win64/tools/colorcli/colorcli.exe" "$portable/colorcli64.exe"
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
exit /b 0
:remove
reg delete "%key%" /f /reg:32 >nul 2>&1
if not defined ProgramW6432 goto removed
reg delete "%key%" /f /reg:64 >nul 2>&1
:removed
echo Removed.
exit /b 0
:fail
echo The registry entry could not be written: run register.cmd as administrator.
exit /b 1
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
register.cmd             writes the registry value the modules read (run as administrator)

Keep this folder writable: the workspace saves its point lists, collections and experiences here.
Tintgate-$version-Setup.exe installs all of this with an uninstaller.
TXT
sed -i 's/$/\r/' "$portable/README.txt"
(cd "$build/release-staging" && rm -f "$dist/$name.zip" && zip -q -r -X "$dist/$name.zip" "$name")

# colorcli for Linux (it links the system's libpng, libjpeg and libtiff).
cli=colorcli-$version-linux-x86_64
mkdir -p "$build/release-staging/$cli"
cp "$build/release/tools/colorcli/colorcli" "$build/release-staging/$cli/"
strip "$build/release-staging/$cli/colorcli"
tar -C "$build/release-staging" --owner=0 --group=0 -czf "$dist/$cli.tar.gz" "$cli"

echo "$version" >"$dist/VERSION"
(cd "$dist" && sha256sum -- * >SHA256SUMS)
ls -l "$dist"
