#!/usr/bin/env bash
# Headless runs of the built demo on the manual clock through the start
# layer, the logo, the title (entrance, rest, a hover, the extras menu locked
# and unlocked), the exit question, the start wipe, the OP chapter card and
# the story screen it returns to. Snapshots, scaled to a quarter, are
# compared with tests/golden/demo/; VELMORA_UPDATE_GOLDEN=1 rewrites them.
# Also checked: "yes" ends the run with code 0 about a second later, with
# global.sav written once (counted with strace where it can trace); the
# title music fades in over 2000 ms and out over 2000 ms after "start".
#   bash tests/demo/demo_screens.sh TOOL GAME SCRATCH
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
golden=$(cd "$here/../golden" && pwd)/demo
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
game=$(cd "$2" && pwd)
mkdir -p "$3"
scratch=$(cd "$3" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch" "$golden"
status=0
fail() {
  echo "demo screens: $*" >&2
  status=1
}

# One run in its own user folder: run NAME RUN_MS SCRIPT SNAPSHOT_MS...
run() {
  local name=$1 runMs=$2 script=$3
  shift 3
  local home="$scratch/$name/home" runtime="$scratch/$name/runtime"
  mkdir -p "$home" "$runtime"
  chmod 700 "$runtime"
  if [[ -n ${GLOBALS:-} ]]; then
    mkdir -p "$home/Corvasse/Velmora"
    cp "$GLOBALS" "$home/Corvasse/Velmora/global.sav"
  fi
  local args=(--headless --manual-clock --run-ms "$runMs" --input-script "$script")
  for ms in "$@"; do args+=(--snapshot "$ms:$scratch/$name/$ms.png"); done
  [[ -n ${CAPTURE:-} ]] && args+=(--sound-capture "$scratch/$name/sound.wav")
  local trace=()
  # The leak check cannot run under ptrace; the other runs keep it.
  [[ -n ${STRACE:-} ]] && trace=(strace -f -qq -e trace=rename,renameat,renameat2 -o "$scratch/$name/renames.txt")
  set +e
  (cd "$game" && XDG_DATA_HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}${STRACE:+detect_leaks=0}" "${trace[@]}" ./velmora "${args[@]}")
  code=$?
  set -e
}

# Compares snapshot MS of run NAME with golden NAME_MS.
check() {
  local name=$1 ms=$2
  local shot="$scratch/$name/$ms.png" small="$scratch/$name/${ms}_small.png" ref="$golden/${name}_$ms.png"
  if [[ ! -f $shot ]]; then
    fail "$name: no snapshot at $ms ms"
    return
  fi
  convert "$shot" -scale 25% -strip "PNG24:$small"
  if [[ ${VELMORA_UPDATE_GOLDEN:-} == 1 ]]; then
    cp "$small" "$ref"
    return
  fi
  if [[ ! -f $ref ]]; then
    fail "$name: no golden ${name}_$ms.png"
    return
  fi
  local differ
  differ=$(compare -metric AE -fuzz 3% "$small" "$ref" null: 2>&1 || true)
  # At most 0.5 % of the 256 x 144 pixels.
  if ! [[ $differ =~ ^[0-9]+$ ]] || ((differ > 184)); then
    fail "$name at $ms ms differs from its golden in $differ pixels ($small)"
  fi
}

# RMS amplitude of the capture between two times in seconds.
rms() { sox "$1" -n trim "$2" "$3" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }

# The title's main items (hit areas 31-35) and the yes button of the exit
# question (the box centred, its button at 130, 124).
start_item="180 318"
extras_item="180 462"
back_item="420 462"
yes_button="392 334"

# 1. Start layer, logo, title with a hover and the locked extras, the exit.
cat >"$scratch/exit.txt" <<EOF
9000 move $start_item
10000 click left $extras_item
11000 move 600 100
11000 close
12000 click left $yes_button
EOF
# global.sav goes through a rename into place; strace counts those renames.
strace=
strace -f -qq -e trace=rename -o /dev/null true 2>/dev/null && strace=1
CAPTURE=1 STRACE=$strace run exit 20000 "$scratch/exit.txt" 600 2000 4000 6100 7000 8000 9500 10600 11500 12300 15000
[[ $code == 0 ]] || fail "the run ended with $code, not 0"
for ms in 600 2000 4000 6100 7000 8000 9500 10600 11500 12300; do check exit "$ms"; done
# The window went about a second after "yes": nothing was drawn at 15000 ms.
[[ ! -f $scratch/exit/15000.png ]] || fail "the game still ran 3 s after the exit was confirmed"
[[ -f $scratch/exit/home/Corvasse/Velmora/global.sav ]] || fail "global.sav was not written"
if [[ -n $strace ]]; then
  writes=$(grep -cE '/global\.sav"[^"]*= 0$' "$scratch/exit/renames.txt" || true)
  [[ $writes == 1 ]] || fail "global.sav was written $writes times, not once"
else
  echo "demo screens: no strace here; global.sav not counted" >&2
fi
# Music 01 starts with the title fading in over 2 s: its level against the
# file itself, a quarter, one and three seconds in.
(cd "$game" && "$tool" snd decode '.\ADV\Sound.pak|BGM|01.ogg' "$scratch/01.wav" >/dev/null)
python3 - "$scratch/exit/sound.wav" "$scratch/01.wav" <<'EOF' || fail "the title music does not fade in over 2000 ms"
import array, math, sys, wave
def samples(path):
    w = wave.open(path)
    return w.getframerate(), w.getnchannels(), array.array("h", w.readframes(w.getnframes()))
rate, ch, cap = samples(sys.argv[1])
_, _, raw = samples(sys.argv[2])
def rms(a, t0):
    s = a[int(t0 * rate) * ch:int((t0 + 0.25) * rate) * ch]
    return math.sqrt(sum(x * x for x in s) / max(len(s), 1))
# It starts in the quiet stretch after the logo (5-9 s).
start = next(i for i in range(5 * rate * ch, 9 * rate * ch) if abs(cap[i]) > 30) // ch / rate
level = [rms(cap, start + t) / max(rms(raw, t), 1.0) for t in (0.25, 1.0, 3.0)]
print("title music from %.2f s, levels %.2f %.2f %.2f" % (start, *level), file=sys.stderr)
sys.exit(0 if level[0] < 0.35 * level[2] and 0.35 * level[2] < level[1] < 0.75 * level[2] else 1)
EOF

# 2. With a route variable at 1 (a global, from the game data) the extras
# menu opens and goes back.
route=$("$tool" data heroines | head -1 | cut -f3)
python3 - "$scratch/global.sav" "$route" <<'EOF'
import struct, sys
name = sys.argv[2].encode()
open(sys.argv[1], "wb").write(struct.pack("<I", 1) + bytes([len(name)]) + name + struct.pack("<i", 1))
EOF
cat >"$scratch/extras.txt" <<EOF
9000 click left $extras_item
10000 click left $back_item
EOF
GLOBALS="$scratch/global.sav" run extras 10800 "$scratch/extras.txt" 8600 9200 9700 10500
for ms in 8600 9200 9700 10500; do check extras "$ms"; done

# 3. "Start" fades the title music out over 2000 ms while the wipe to the
# story screen runs (the story starts its own music no earlier than 11 s).
# The wipe through the centre mask a quarter in, the OP chapter card the
# story begins with (two moments), its iris back and the story screen after.
echo "9000 click left $start_item" >"$scratch/start.txt"
CAPTURE=1 run start 22500 "$scratch/start.txt" 9500 12000 15000 20500 22000
for ms in 9500 12000 15000 20500 22000; do check start "$ms"; done
# Against the exit run, where it plays on: 50 % one second after the click,
# 25 % after 1.5 s.
for pair in "10.0 0.35 0.65" "10.5 0.1 0.4"; do
  read -r at low high <<<"$pair"
  on=$(rms "$scratch/exit/sound.wav" "$at" 0.2)
  off=$(rms "$scratch/start/sound.wav" "$at" 0.2)
  if ! awk -v a="$on" -v b="$off" -v lo="$low" -v hi="$high" 'BEGIN {exit !(a > 0 && b / a > lo && b / a < hi)}'; then
    fail "the title music does not fade out after start (at $at s: $off against $on)"
  fi
done
exit $status
