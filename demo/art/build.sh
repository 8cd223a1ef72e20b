#!/usr/bin/env bash
# Draws the demo game's pictures and writes its picture tables into a staging
# folder (Screen/, Picture/, Chara/, Mask/, plain/); see art.py.
# usage: bash demo/art/build.sh TOOL STAGE CACHE
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: bash demo/art/build.sh TOOL STAGE CACHE" >&2
  exit 2
fi
# The system's own interpreter when there is one: it starts faster than a shim.
py=python3
[[ -x /usr/bin/python3 ]] && py=/usr/bin/python3
exec "$py" "$(dirname "${BASH_SOURCE[0]}")/art.py" "$@"
