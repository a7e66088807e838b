#!/usr/bin/env bash
# Fails on an include that climbs: a subsystem of src/ includes only itself and those below it,
# and a portable file includes no header of a win32/ folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Lowest first, in the order they build on one another.
layers=(platform engine exchange localization settings experiences forms collections examples bridge workspace)

rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}

bad=0
while IFS= read -r line; do
  file=${line%%:*}; rest=${line#*:}; number=${rest%%:*}; text=${rest#*:}
  rel=${file#"$root"/src/}
  own=${rel%%/*}
  target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  [[ $target == */* ]] || continue
  sub=${target%%/*}
  [[ -d $root/src/$sub ]] || continue
  mine=$(rank "$own"); theirs=$(rank "$sub")
  if ((mine < 0)); then
    echo "src/$rel: subsystem $own is not in the layers of $0" >&2; bad=1; continue
  fi
  if ((theirs < 0)); then
    echo "src/$rel:$number: $target: subsystem $sub is not in the layers of $0" >&2; bad=1; continue
  fi
  if ((theirs > mine)); then
    echo "src/$rel:$number: $own includes $target from $sub, a layer above it" >&2; bad=1
  fi
  if [[ $target == */win32/* && $rel != */win32/* ]]; then
    echo "src/$rel:$number: a portable file includes the Windows header $target" >&2; bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/src" --include='*.h' --include='*.cpp' \
           --include='*.hpp' --include='*.inl' || true)

if ((bad)); then
  echo "check-includes: includes that climb (see above)" >&2
  exit 1
fi
echo "check-includes: no include climbs (${#layers[@]} layers)"
