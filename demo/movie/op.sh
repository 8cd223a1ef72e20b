#!/usr/bin/env bash
# The movie "op": three seconds of an old, grainy festival film (a warm
# flickering field) with film noise and a faint tone, as an MPEG-1 system
# stream. Usage: bash demo/movie/op.sh OUT.mpg. Fixed seeds and bit-exact
# flags make the same bytes every time.
set -euo pipefail
ffmpeg -nostdin -v error -y \
  -f lavfi -i "life=s=320x176:mold=10:r=25:ratio=0.1:seed=7:death_color=#3b2a14:life_color=#e8c888,format=yuv420p" \
  -f lavfi -i "anoisesrc=d=3:c=pink:r=44100:a=0.08:seed=3" \
  -f lavfi -i "sine=f=523.25:d=3:r=44100" \
  -filter_complex "[2:a]volume=0.05[s];[1:a][s]amix=inputs=2:duration=first[a]" \
  -map 0:v -map "[a]" -t 3 \
  -c:v mpeg1video -b:v 200k -c:a mp2 -b:a 64k -ar 44100 \
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -f mpeg "$1"
