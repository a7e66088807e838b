#!/usr/bin/env bash
# Fetches and unpacks Debian's source packages of the image libraries this machine's Linux build
# links (the versions of the installed -dev packages), for the Windows cross build.
# Usage: scripts/debian-sources.sh DIR   -> DIR/<package>/ unpacked with Debian's patches applied.
# apt runs with a list of its own under DIR; the machine's apt setup is not changed. Runs again
# only when a version changed.
set -euo pipefail
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
devs=(zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libzstd-dev liblzma-dev libwebp-dev liblerc-dev
      libjbig-dev libdeflate-dev)
wanted=()
for dev in "${devs[@]}"; do
  wanted+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$dev")")
done
stamp="$dir/versions"
if [[ -f $stamp && "$(cat "$stamp")" == "${wanted[*]}" ]]; then exit 0; fi

# The machine's own Debian mirrors (deb822 or one-line lists), deb.debian.org when none is found.
mirror=$(grep -rhoE 'https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d 2>/dev/null \
         | head -n1 | tr -d ' ' || true)
security=$(grep -rhoE 'https?://[^ ]+/debian-security/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d \
           2>/dev/null | head -n1 | tr -d ' ' || true)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}
. /etc/os-release
suite=${VERSION_CODENAME:-bookworm}
apt="$dir/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
key="signed-by=/usr/share/keyrings/debian-archive-keyring.gpg"
cat > "$apt/sources.list" <<LIST
deb-src [$key] $mirror $suite main
deb-src [$key] $mirror $suite-updates main
deb-src [$key] $security $suite-security main
LIST
opts=(-o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts=/nonexistent
      -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1
      -o APT::Sandbox::User="$(id -un)" -qq)
apt-get "${opts[@]}" update
rm -rf "$dir/download" && mkdir -p "$dir/download"
(cd "$dir/download" && apt-get "${opts[@]}" source --download-only "${wanted[@]}")
for want in "${wanted[@]}"; do
  pkg=${want%%=*}
  ver=${want#*=}
  ver=${ver#*:}
  rm -rf "$dir/$pkg"
  dpkg-source --no-check -x "$dir/download/${pkg}_${ver}.dsc" "$dir/$pkg" >/dev/null
done
echo "${wanted[*]}" > "$stamp"
