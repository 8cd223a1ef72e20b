#!/usr/bin/env bash
# The background movie "sea": three seconds of a slowly shifting night sea
# (dark blue gradients), an MPEG-1 system stream without sound, kept plain in
# the picture archive and looped behind the story. Usage: bash sea.sh OUT.mpg.
# A fixed seed and bit-exact flags make the same bytes every time.
set -euo pipefail
ffmpeg -nostdin -v error -y \
  -f lavfi -i "gradients=s=320x176:c0=#0b1633:c1=#1f4a7a:c2=#0e2a4f:n=3:speed=0.03:seed=11:r=25" \
  -t 3 -an -c:v mpeg1video -b:v 150k \
  -fflags +bitexact -flags:v +bitexact -f mpeg "$1"
