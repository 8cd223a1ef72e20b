#!/usr/bin/env bash
# Measures what the program costs on the reference scene (bench/refscene)
# from outside: the real program in a real window under Xvfb, a scripted
# click, and per phase (text appearing, click wait, cross-fade) the processor
# time of all its threads per second of wall time, the frames presented and
# the processor time per presented frame; the time from exec to the first
# presented frame; peak RSS. Beside it the floor: a plain cross-fade of two
# pictures (bench_frame_crossfade). Medians of three runs, each started on a
# quiet machine.
#
#   bash bench/frame_cost.sh [BUILD] [--renderer soft|gl] [--runs N]
#                            [--max-load L] [--wait-max S]
#
# BUILD (default build/release) holds velmora, velmora-tool and, for the
# floor, bench/bench_frame_crossfade. Without --renderer the program picks
# the machine's default device.
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$here/../build/release
args=()
while (($#)); do
  case $1 in
    --renderer | --runs | --max-load | --wait-max)
      args+=("$1" "${2:?$1 needs a value}")
      shift 2
      ;;
    -*)
      echo "unknown option $1" >&2
      exit 2
      ;;
    *)
      build=$1
      shift
      ;;
  esac
done
build=$(cd "$build" && pwd)
for t in Xvfb python3; do command -v "$t" >/dev/null || {
  echo "$t is missing" >&2
  exit 1
}; done
bash "$here/refscene/build.sh" "$build" "$build/refscene-game"
exec python3 "$here/frame_cost.py" "$build" "$build/refscene-game" "${args[@]}"
