#!/usr/bin/env bash
# The background movie "sea": three seconds of a slowly shifting night sea
# (dark blue gradients) without sound, looped behind the story. 320 x 176 at
# 25 pictures per second. Usage: bash sea.sh OUT: writes the pictures
# losslessly (NUT, raw video) for velmora-tool movie encode. A fixed seed
# and bit-exact flags make the same bytes every time.
set -euo pipefail
ffmpeg -nostdin -v error -y \
  -f lavfi -i "gradients=s=320x176:c0=#0b1633:c1=#1f4a7a:c2=#0e2a4f:n=3:speed=0.03:seed=11:r=25" \
  -t 3 -c:v rawvideo -pix_fmt yuv420p -fflags +bitexact -flags +bitexact -f nut "$1"
