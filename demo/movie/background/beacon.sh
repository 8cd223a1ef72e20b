#!/usr/bin/env bash
# The background movie "beacon": two seconds of the lighthouse's beam
# sweeping once from left to right over the night, looped behind the stage
# tour. 160 x 96 at 25 pictures per second, without sound. Usage: bash
# beacon.sh OUT: writes the pictures losslessly (NUT, raw video) for
# velmora-tool movie encode. The same bytes every time.
set -euo pipefail
beam='exp(-pow(X-W*T/2\,2)/120)'
ffmpeg -nostdin -v error -y \
  -f lavfi -i "color=c=0x0b1633:s=160x96:r=25:d=2,format=rgb24,geq=r='11+230*$beam*(1-Y/H/2)':g='22+210*$beam*(1-Y/H/2)':b='51+150*$beam'" \
  -c:v rawvideo -pix_fmt yuv420p -fflags +bitexact -flags +bitexact -f nut "$1"
