#!/usr/bin/env bash
# Builds the reference scene (the game bench/frame_cost.sh measures) into a
# game folder:
#
#   bash bench/refscene/build.sh BUILD OUT
#
# BUILD is a CMake build folder holding velmora and velmora-tool; OUT is the
# game folder (created if needed). The story screen's own pictures (message
# window buttons, wait cursor, name plates, the other screens) are the demo's,
# drawn by demo/art/build.sh and kept in BUILD/refscene-cache; the scene's
# backgrounds, figure and message window come from pictures.py. The same
# sources always give the same bytes.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC

if [[ $# -ne 2 ]]; then
  echo "usage: bash bench/refscene/build.sh BUILD OUT" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
tool=$build/velmora-tool
game=$build/velmora
cache=$build/refscene-cache

say() { echo "refscene: $*" >&2; }
fail() {
  say "$*"
  exit 1
}
for f in "$tool" "$game"; do [[ -x $f ]] || fail "$f is missing; build the project first"; done

rm -rf "$cache/stage" "$cache/scratch"
mkdir -p "$cache/art" "$cache/stage" "$cache/scratch"
stage=$cache/stage
scratch=$cache/scratch

# The demo's system pictures; only Screen/ and Mask/ of its stage are used.
bash "$repo/demo/art/build.sh" "$tool" "$scratch/demo" "$cache/art" >"$scratch/art.log" 2>&1 || {
  cat "$scratch/art.log" >&2
  fail "demo/art/build.sh failed"
}
cp -r "$scratch/demo/Screen" "$scratch/demo/Mask" "$stage/"

python3 "$here/pictures.py" "$scratch/pictures"
encode() { "$tool" pic encode "$scratch/pictures/$1" "$stage/$2" >/dev/null || fail "pic encode refuses $1"; }
mkdir -p "$stage/Picture/event" "$stage/Chara/day/rf/st01"
encode ref01.png Picture/event/ref01.png
encode ref02.png Picture/event/ref02.png
encode rf_normal.png Chara/day/rf/st01/rf_normal.png
encode window.png Screen/MessageFrame/window.png
# The figure is a composite of its base alone.
printf 'base,base,0,0,0,0,rf_normal.png\n' >"$stage/Chara/day/rf/st01/normal.cpc"

# The compiler writes its log into the working folder.
(cd "$scratch" && "$tool" scc compile "$here/start.txt" -o "$scratch/Scenario.dat" --utf8) || {
  cat "$scratch/_error.txt" >&2 || true
  fail "the scenario does not compile"
}

next=$scratch/out
mkdir -p "$next/ADV"
for pak in Screen:Screen.pak Picture:ADV/Picture.pak Chara:ADV/Chara.pak Mask:ADV/Mask.pak; do
  "$tool" pak create "$stage/${pak%%:*}" "$next/${pak#*:}" >/dev/null || fail "cannot pack ${pak#*:}"
done
cp "$scratch/Scenario.dat" "$next/"
cp "$game" "$next/velmora"
# Copy over what changed, drop what is no longer made (not what the game writes).
(cd "$next" && find . -type f) | sort >"$scratch/files"
while read -r f; do
  cmp -s "$next/$f" "$out/$f" || {
    mkdir -p "$(dirname "$out/$f")"
    cp -p "$next/$f" "$out/$f"
  }
done <"$scratch/files"
(cd "$out" && find . -type f ! -name debug.txt ! -name _error.txt) | sort | comm -13 "$scratch/files" - |
  while read -r f; do rm -f "$out/$f"; done
say "built the reference scene in $out (${SECONDS}s)"
