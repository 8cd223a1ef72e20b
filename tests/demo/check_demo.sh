#!/usr/bin/env bash
# Builds the demo game into a scratch folder and checks it: the build's own
# checks (every archive, table, picture and sound the game names), the story
# traced along each choice against the expected traces beside this script, a
# second build that must give the same bytes, a short headless run of the
# game in that folder, and the screens around the story (demo_screens.sh).
#   bash tests/demo/check_demo.sh BUILD SCRATCH
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

bash "$root/demo/build.sh" "$build" "$scratch/game"

status=0
for expected in "$here"/trace_*.txt; do
  choices=$(basename "$expected" .txt)
  choices=${choices#trace_}
  choices=${choices//_/,}
  # In the game folder, where the map choices' table lies.
  (cd "$scratch/game" && "$build/velmora-tool" scc trace Scenario.dat --choose "$choices" 2>/dev/null) |
    iconv -f CP932 -t UTF-8 >"$scratch/trace.txt"
  if ! cmp -s "$expected" "$scratch/trace.txt"; then
    echo "demo: the story traced with --choose $choices differs from $(basename "$expected"):" >&2
    diff "$expected" "$scratch/trace.txt" | head -20 >&2 || true
    status=1
  fi
done

# The same sources give the same game folder.
bash "$root/demo/build.sh" "$build" "$scratch/again"
if ! diff -r "$scratch/game" "$scratch/again" >&2; then
  echo "demo: two builds of the same sources differ" >&2
  status=1
fi

# The game runs from its folder; player data goes to a scratch user folder.
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
if ! XDG_DATA_HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
  "$scratch/game/velmora" --run-ms 3000 --headless --manual-clock; then
  echo "demo: the game did not run headless in its folder" >&2
  status=1
fi

# The run screens, the logo and the title against their pictures; the exit.
if ! bash "$here/demo_screens.sh" "$build/velmora-tool" "$scratch/game" "$scratch/screens"; then
  status=1
fi
exit $status
