#!/usr/bin/env bash
# The movie "op": a test pattern for checking movie playback by eye and ear.
# Three seconds at 25 pictures per second of a moving pattern with a running
# counter; every whole second one picture is white and a 1 kHz beep of
# exactly 100 ms (4410 samples at 44.1 kHz) starts with it. Usage: bash op.sh
# OUT: writes the pattern losslessly (NUT, raw video and 16-bit PCM) for
# velmora-tool movie encode. The same bytes every time.
set -euo pipefail
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc=s=320x176:r=25:d=3,drawbox=c=white:t=fill:enable='eq(mod(n\,25)\,0)'" \
  -f lavfi -i "aevalsrc='if(lt(mod(t\,1)\,0.1)\,0.5*sin(2*PI*1000*t)\,0)':s=44100:c=stereo:d=3" \
  -c:v rawvideo -c:a pcm_s16le -fflags +bitexact -flags +bitexact -f nut "$1"
