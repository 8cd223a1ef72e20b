#!/usr/bin/env bash
# Renders a music recipe (demo/sound/music/NN.txt) into a 44.1 kHz stereo
# 16-bit WAV file with sox:
#   bash demo/sound/music.sh RECIPE OUT.wav
# A recipe has "tempo BPM", "loop BAR" (the bar the loop starts at, 1-based;
# BGMLoop.csv gets it from `loop_start`), and one line per 4/4 bar: the pad
# chord (notes joined by commas), the bass note and four melody notes
# (r = rest). The same recipe always gives the same bytes.
set -euo pipefail

rate=44100

# Frames of one beat; the tempo must make it a whole number so that the loop
# point falls on a sample frame.
beat_frames() {
  local tempo=$1
  if (((rate * 60) % tempo != 0)); then
    echo "music: tempo $tempo does not give whole frames a beat" >&2
    return 1
  fi
  echo $((rate * 60 / tempo))
}

# Prints the loop start of RECIPE in sample frames.
loop_start() {
  local tempo loop
  tempo=$(awk '$1 == "tempo" {print $2}' "$1")
  loop=$(awk '$1 == "loop" {print $2}' "$1")
  echo $(($(beat_frames "$tempo") * 4 * (loop - 1)))
}

render() {
  local recipe=$1 out=$2 tmp
  local tempo beat bar
  tempo=$(awk '$1 == "tempo" {print $2}' "$recipe")
  beat=$(beat_frames "$tempo")
  bar=$((beat * 4))
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  local pad=() bass=() melody=()
  local chord root n1 n2 n3 n4 note
  # Bars: every line that is not a comment, "tempo" or "loop".
  while read -r chord root n1 n2 n3 n4; do
    [[ -z $chord || $chord == \#* || $chord == tempo || $chord == loop ]] && continue
    local tones=()
    IFS=, read -r -a tones <<<"$chord"
    [[ ${#pad[@]} -gt 0 ]] && pad+=(:)
    pad+=(synth "${bar}s")
    for note in "${tones[@]}"; do pad+=(sine "$note"); done
    pad+=(gain -12 remix - fade h "$((beat / 2))s" "${bar}s" "$((beat / 2))s")
    [[ ${#bass[@]} -gt 0 ]] && bass+=(:)
    bass+=(synth "${bar}s" pluck "$root" gain -3 fade 0 "${bar}s" "$((bar / 2))s")
    for note in "$n1" "$n2" "$n3" "$n4"; do
      [[ ${#melody[@]} -gt 0 ]] && melody+=(:)
      if [[ $note == r ]]; then
        melody+=(synth "${beat}s" sine 0 gain -120)
      else
        melody+=(synth "${beat}s" pluck "$note" gain -3 fade 0 "${beat}s" "$((beat * 3 / 4))s")
      fi
    done
  done <"$recipe"
  sox -R -D -V1 -r $rate -c 1 -n -b 16 "$tmp/pad.wav" "${pad[@]}"
  sox -R -D -V1 -r $rate -c 1 -n -b 16 "$tmp/bass.wav" "${bass[@]}"
  sox -R -D -V1 -r $rate -c 1 -n -b 16 "$tmp/melody.wav" "${melody[@]}"
  # The melody a little to the right, the pad a little to the left.
  sox -R -D -V1 -m -v 0.22 "$tmp/pad.wav" -v 0.45 "$tmp/bass.wav" "$tmp/low.wav"
  sox -R -D -V1 "$tmp/low.wav" -c 2 "$tmp/low2.wav" remix 1v0.9 1v0.7
  sox -R -D -V1 "$tmp/melody.wav" -c 2 "$tmp/mel2.wav" remix 1v0.55 1v0.8
  sox -R -D -V1 -m "$tmp/low2.wav" "$tmp/mel2.wav" -b 16 -t wav "$out" gain -n -4
}

if [[ ${1:-} == --loop-start ]]; then
  loop_start "$2"
else
  render "$1" "$2"
fi
