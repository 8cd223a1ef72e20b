#!/usr/bin/env bash
# Drawing kit of the demo's pictures: one palette and one hand for every screen.
#
# Each picture function takes the output file first, then its own arguments,
# and writes one PNG: `PNG24:` when the picture is opaque, `PNG32:` when it has
# alpha (masks are RGBA with R = G = B = A). Run one function as
#     bash lib.sh FUNCTION OUT ARGS...
# art.py does that for every recipe whose cached result is missing; it hashes
# the recipe together with the text of the functions it reaches, so a change
# to a function redraws exactly the pictures that use it.
#
# Everything is deterministic: noise comes from `-seed`, no time stamps are
# written (png:exclude-chunks, +set date:*), and -strip drops the rest.
set -euo pipefail

# --- palette -----------------------------------------------------------------
NIGHT='#1b1f3b'      # deep night blue: window bodies, silhouettes
INDIGO='#2f3770'     # second window tone
VIOLET='#6c5fa8'     # dusk sky, active tabs
LAVENDER='#b9acec'   # borders, thin lines
ROSE='#f2a0b6'       # warm accent, hover fills
PEACH='#ffd2b0'      # horizon light
CREAM='#fff6e6'      # captions on dark
GOLD='#f6c560'       # highlights, markers
TEAL='#5cb8b2'       # second heroine, cool accent
INK='#2a2440'        # captions on light
SHADE='#0c0e20'      # shadows
SKIN='#ffe6d5'
SKINLINE='#d9a48c'

# The Gothic faces (fonts-ipafont-gothic); art.py looks them up once for all jobs.
font_jp() { echo "${FONT_JP:-$(fc-match -f '%{file}' 'IPAGothic')}"; }
font_jp_prop() { echo "${FONT_JP_PROP:-$(fc-match -f '%{file}' 'IPAPGothic')}"; }

# The flags of every written picture: no time stamps, no extra chunks, and
# quick compression (zlib level 1, adaptive filters: big pictures encode
# four times faster for a fifth more bytes).
PNG_FLAGS=(-strip -define png:exclude-chunks=date,time +set date:create +set date:modify -quality 15)

# write_png KIND OUT: writes the picture read from standard input (miff).
# KIND is 24 (opaque) or 32 (with alpha).
write_png() {
  convert miff:- "${PNG_FLAGS[@]}" "PNG$1:$2"
}

# --- panels and buttons ------------------------------------------------------

# panel_args W H R TOP BOTTOM BORDER OPACITY: sets PANEL to the convert
# arguments that draw a rounded window with a vertical gradient body, a thin
# border, an inner light line and a drop shadow inside the canvas (4 px margin).
panel_args() {
  local w=$1 h=$2 r=$3 top=$4 bottom=$5 border=$6 op=${7:-1}
  local iw=$((w - 8)) ih=$((h - 8))
  PANEL=(-size "${w}x${h}" xc:none
    \( -size "${w}x${h}" xc:none -fill "rgba(12,14,32,0.55)"
       -draw "roundrectangle 4,6 $((w - 3)),$((h - 1)) $r,$r" -blur 0x3 \)
    -compose over -composite
    \( -size "${iw}x${ih}" gradient:"$top-$bottom"
       \( -size "${iw}x${ih}" xc:black -fill white
          -draw "roundrectangle 0,0 $((iw - 1)),$((ih - 1)) $r,$r" \)
       -alpha off -compose copy_opacity -composite
       -channel A -evaluate multiply "$op" +channel \)
    -geometry +4+4 -compose over -composite
    -fill none -stroke 'rgba(255,255,255,0.22)' -strokewidth 1
    -draw "roundrectangle 7,7 $((w - 8)),$((h - 8)) $((r - 3)),$((r - 3))"
    -fill none -stroke "$border" -strokewidth 2
    -draw "roundrectangle 5,5 $((w - 6)),$((h - 6)) $((r - 1)),$((r - 1))" -stroke none)
}

# panel OUT W H R TOP BOTTOM BORDER OPACITY: the window of panel_args.
panel() {
  local out=$1; shift
  panel_args "$@"
  convert "${PANEL[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# caption_args SIZE COLOUR TEXT [GRAVITY DX DY SHADOW]: sets CAPTION to the
# annotate arguments of a caption in the Gothic face with a soft shadow.
caption_args() {
  local size=$1 col=$2 text=$3 grav=${4:-center} dx=${5:-0} dy=${6:-0}
  local sh=${7:-rgba(12,14,32,0.7)}
  CAPTION=(-font "$(font_jp)" -pointsize "$size" -gravity "$grav"
    -fill "$sh" -annotate "$(printf '%+d%+d' $((dx + 1)) $((dy + 2)))" "$text"
    -fill "$col" -annotate "$(printf '%+d%+d' "$dx" "$dy")" "$text" -gravity northwest)
}

# button OUT W H STATE TEXT [SIZE]
# STATE: normal (night body, cream caption), hover (rose-gold body, white
# caption, gold border), off (faded), on (gold body, ink caption: a lit toggle).
button() {
  local out=$1 w=$2 h=$3 state=$4 text=$5 size=${6:-0}
  local r=$(((h - 8) / 2)) top bottom border col op=1 sh='rgba(12,14,32,0.7)'
  (( r > 14 )) && r=14
  (( size > 0 )) || size=$(((h - 8) * 55 / 100))
  case $state in
    normal) top=$INDIGO; bottom=$NIGHT; border=$LAVENDER; col=$CREAM ;;
    hover)  top='#f7b7c6'; bottom='#d9708f'; border=$GOLD; col='#ffffff' ;;
    off)    top='#4a4d66'; bottom='#33354a'; border='#6d6f88'; col='#9a9cb0'; op=0.75 ;;
    on)     top='#ffe3a0'; bottom=$GOLD; border='#ffffff'; col=$INK; sh='rgba(255,255,255,0.6)' ;;
  esac
  panel_args "$w" "$h" "$r" "$top" "$bottom" "$border" "$op"
  caption_args "$size" "$col" "$text" center 0 -1 "$sh"
  convert "${PANEL[@]}" "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# highlight OUT W H: a translucent gold overlay with a glowing border, drawn
# over a button or an area whose caption must stay readable.
highlight() {
  local out=$1 w=$2 h=$3 r=${4:-12}
  convert -size "${w}x${h}" xc:none \
    -fill 'rgba(246,197,96,0.22)' -stroke 'rgba(246,197,96,0.55)' -strokewidth 6 \
    -draw "roundrectangle 4,4 $((w - 5)),$((h - 5)) $r,$r" -blur 0x2 \
    -fill none -stroke '#ffe7ae' -strokewidth 2 \
    -draw "roundrectangle 4,4 $((w - 5)),$((h - 5)) $r,$r" \
    -fill '#fff3cf' -stroke none \
    -draw "path 'M 12,$((h / 2)) L 17,$((h / 2 - 5)) L 22,$((h / 2)) L 17,$((h / 2 + 5)) Z'" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# marker OUT W H: the translucent lit state of a choice (a selected option or
# tab) whose caption lies painted below it.
marker() {
  local out=$1 w=$2 h=$3 r=${4:-10}
  convert -size "${w}x${h}" xc:none \
    -fill 'rgba(242,160,182,0.42)' -stroke '#ffd7e2' -strokewidth 2 \
    -draw "roundrectangle 2,2 $((w - 3)),$((h - 3)) $r,$r" \
    -fill "$GOLD" -stroke none -draw "circle 12,$((h / 2)) 16,$((h / 2))" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# label OUT W H SIZE COLOUR TEXT [GRAVITY]: a caption on a transparent canvas.
label() {
  local out=$1 w=$2 h=$3 size=$4 col=$5 text=$6 grav=${7:-center}
  local sh='rgba(12,14,32,0.75)'
  [[ $col == "$INK" ]] && sh='rgba(255,255,255,0.6)'
  caption_args "$size" "$col" "$text" "$grav" 0 0 "$sh"
  convert -size "${w}x${h}" xc:none "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# blank OUT: the 1 x 1 transparent picture of lines whose picture is set at run time.
blank() { convert -size 1x1 xc:none "${PNG_FLAGS[@]}" "PNG32:$1"; }

# --- masks ---------------------------------------------------------------------

# as_mask OUT: grey picture on stdin -> RGBA with R = G = B = A = grey.
as_mask() {
  convert miff:- -colorspace gray -alpha off \( +clone \) \
    -compose copy_opacity -composite "${PNG_FLAGS[@]}" "PNG32:$1"
}

# mask OUT KIND: transition masks at 512 x 288 (the game stretches them).
# radial: bright centre; sweep: left to right; diagonal: top left to bottom
# right with soft noise; blinds: vertical bars that open; iris: a bright disc
# centred on black; star: a bright star centred on black.
mask() {
  local out=$1 kind=$2
  case $kind in
    radial)   convert -size 512x288 radial-gradient:white-black -level 0%,92% miff:- ;;
    sweep)    convert -size 288x512 gradient:white-black -rotate -90 miff:- ;;
    diagonal) convert -size 512x288 -seed 21 plasma:grey50-grey50 -colorspace gray -blur 0x6 \
                \( -size 1024x1024 gradient:white-black -rotate -45 -gravity center -crop 512x288+0+0 +repage \) \
                -compose blend -define compose:args=25 -composite -auto-level miff:- ;;
    blinds)   convert -size 512x288 gradient:white-black -rotate 0 \
                \( -size 32x288 gradient:white-black -rotate -90 -resize 32x288! \
                   -write mpr:bar +delete -size 512x288 tile:mpr:bar \) \
                -compose multiply -composite -auto-level miff:- ;;
    iris)     convert -size 512x288 xc:black -fill white -draw "circle 256,144 256,214" -blur 0x8 miff:- ;;
    star)     convert -size 512x288 xc:black -fill white \
                -draw "polygon 256,64 275,122 336,122 287,158 305,216 256,180 207,216 225,158 176,122 237,122" \
                -blur 0x3 miff:- ;;
  esac | as_mask "$out"
}

# --- landscapes ----------------------------------------------------------------

# town_mvg Y COLOUR LIGHT: draw commands of a row of roofs whose feet stand on
# Y, with a few lit windows (a fixed pattern, so the same town every build).
town_mvg() {
  local base=$1 col=$2 light=$3 x=0 i=0 w h roof
  local widths=(46 38 60 42 54 36 64 40 50 44 58 38 48 62 40 52 46 56 42 60 38 50 44)
  local heights=(34 52 40 64 30 46 58 36 70 42 34 54 44 38 60 32 50 40 66 36 48 42 56)
  printf 'fill %s ' "$col"
  while (( x < 1024 )); do
    w=${widths[i % 23]}; h=${heights[i % 23]}; roof=$((w / 2))
    printf "rectangle %d,%d %d,%d " "$x" $((base - h)) $((x + w - 3)) "$base"
    printf "polygon %d,%d %d,%d %d,%d " $((x - 3)) $((base - h)) $((x + w / 2 - 1)) $((base - h - roof * 3 / 5)) $((x + w)) $((base - h))
    x=$((x + w + (i % 3) * 6)); i=$((i + 1))
  done
  printf 'fill %s ' "$light"
  x=0; i=0
  while (( x < 1024 )); do
    w=${widths[i % 23]}; h=${heights[i % 23]}
    if (( (i * 7) % 5 < 2 )); then
      printf "rectangle %d,%d %d,%d " $((x + 8)) $((base - h + 10)) $((x + 15)) $((base - h + 18))
    fi
    if (( (i * 3) % 4 == 1 && h > 40 )); then
      printf "rectangle %d,%d %d,%d " $((x + w - 18)) $((base - h + 24)) $((x + w - 11)) $((base - h + 32))
    fi
    x=$((x + w + (i % 3) * 6)); i=$((i + 1))
  done
}

# tree_mvg X Y SCALE%: a round tree whose trunk foot stands on (X, Y).
tree_mvg() {
  local x=$1 y=$2 s=$3
  local t=$((10 * s / 100)) c=$((150 * s / 100))
  printf "path 'M %d,%d C %d,%d %d,%d %d,%d L %d,%d C %d,%d %d,%d %d,%d Z' " \
    $((x - t)) "$y" $((x - t / 2)) $((y - c / 2)) $((x - t)) $((y - c * 3 / 4)) $((x - t * 2)) $((y - c)) \
    $((x + t)) $((y - c)) $((x + t / 2)) $((y - c * 3 / 4)) $((x + t / 2)) $((y - c / 2)) $((x + t)) "$y"
  local dx dy r k=0
  for dx in -70 -35 0 40 75 -50 20 55 -15; do
    dy=$(( (k % 3) * 28 - 20 )); r=$(( 44 + (k * 13) % 24 ))
    printf "circle %d,%d %d,%d " $((x + dx * s / 100)) $((y - c - 20 * s / 100 + dy * s / 100)) \
      $((x + dx * s / 100 + r * s / 100)) $((y - c - 20 * s / 100 + dy * s / 100))
    k=$((k + 1))
  done
}

# lighthouse_mvg X Y SCALE% BODY STRIPE: a lighthouse whose foot stands on (X, Y).
lighthouse_mvg() {
  local x=$1 y=$2 s=$3 body=$4 stripe=$5
  local h=$((150 * s / 100)) b=$((22 * s / 100)) t=$((14 * s / 100)) k
  printf "fill %s polygon %d,%d %d,%d %d,%d %d,%d " "$body" $((x - b)) "$y" $((x - t)) $((y - h)) $((x + t)) $((y - h)) $((x + b)) "$y"
  for k in 1 3; do
    local y0=$((y - h * k / 5)) y1=$((y - h * (k + 1) / 5))
    local w0=$((b - (b - t) * k / 5)) w1=$((b - (b - t) * (k + 1) / 5))
    printf "fill %s polygon %d,%d %d,%d %d,%d %d,%d " "$stripe" $((x - w0)) "$y0" $((x - w1)) "$y1" $((x + w1)) "$y1" $((x + w0)) "$y0"
  done
  printf "fill %s rectangle %d,%d %d,%d " "$stripe" $((x - t - 4)) $((y - h - 4)) $((x + t + 4)) $((y - h))
  printf "fill #fff3c0 rectangle %d,%d %d,%d " $((x - t + 2)) $((y - h - 4 - 18 * s / 100)) $((x + t - 2)) $((y - h - 4))
  printf "fill %s polygon %d,%d %d,%d %d,%d " "$stripe" $((x - t - 4)) $((y - h - 4 - 18 * s / 100)) "$x" $((y - h - 16 - 30 * s / 100)) $((x + t + 4)) $((y - h - 4 - 18 * s / 100))
}

# station_mvg COLOUR LIGHT: the station house of the harbour square.
station_mvg() {
  local col=$1 light=$2
  printf "fill %s rectangle 330,300 700,500 polygon 310,304 515,210 720,304 " "$col"
  printf "rectangle 480,180 550,300 polygon 472,184 515,140 558,184 "
  printf "fill %s circle 515,230 515,212 " "$light"
  printf "fill %s path 'M 470,500 L 470,420 C 470,380 560,380 560,420 L 560,500 Z' " "$light"
  printf "fill %s rectangle 360,340 410,390 rectangle 620,340 670,390 " "$light"
  printf "fill %s rectangle 120,380 128,520 rectangle 900,380 908,520 " "$col"
  printf "fill %s circle 124,376 124,364 circle 904,376 904,364 " "$light"
}

# landscape OUT W H SCENE: a background drawn at 1024 x 576 and scaled to W x H.
# Sky gradients, a glow of light, soft noise clouds, stars from seeded noise,
# and silhouettes in layers. SCENE: harbour (the station square by the sea in
# the morning), hill (the path up to the lighthouse), sunset (sea and sun from
# the lighthouse), festival (night, lanterns, the lit lighthouse), title
# (twilight, stars, the hill's tree), dusk, night, day.
landscape() {
  local out=$1 w=$2 h=$3 scene=$4
  local s1 s2 s3 glow gx gy gr stars=0 clouds cloudcol far mid near lights moon=0
  local sea="" back="" front="" seacol
  case $scene in
    harbour)
      s1='#6fa6e6'; s2='#bfe0f7'; s3='#fff1dc'; glow='#fff8e0'; gx=820; gy=150; gr=320
      clouds=0.7; cloudcol='#ffffff'; far='#9cb9cf'; mid='#7e9bb8'; near='#c9b8a8'; lights='#fff6d8'
      seacol='#5f9fcf'
      sea="fill $seacol rectangle 0,330 1024,576 fill rgba(255,255,255,0.5) rectangle 640,340 1000,342 rectangle 700,352 960,353 rectangle 740,364 900,365"
      back="fill $far path 'M 0,330 C 80,270 180,280 260,330 Z' $(lighthouse_mvg 930 312 55 '#ffffff' '#d9606a') fill $far path 'M 860,334 C 900,300 980,296 1024,300 L 1024,334 Z' $(town_mvg 392 "$mid" "$lights")"
      front="fill $near path 'M 0,470 L 1024,470 L 1024,576 L 0,576 Z' fill #b8a594 rectangle 0,470 1024,474 $(station_mvg '#6f6480' '#ffe9b0')" ;;
    hill)
      s1='#5c8fd8'; s2='#a9cdee'; s3='#f6ead8'; glow='#fff3d0'; gx=260; gy=120; gr=300
      clouds=0.6; cloudcol='#ffffff'; far='#8db59c'; mid='#6f9f7f'; near='#4f8264'; lights='#fff6d8'
      seacol='#6aa2cc'
      sea="fill $seacol rectangle 0,300 1024,576 fill rgba(255,255,255,0.45) rectangle 80,312 400,313 rectangle 140,324 360,325"
      back="fill $far path 'M 420,330 C 560,220 720,170 860,180 C 940,186 1000,200 1024,210 L 1024,576 L 420,576 Z' $(lighthouse_mvg 840 188 80 '#fbfbf6' '#d9606a')"
      front="fill $mid path 'M 0,420 C 200,380 420,360 620,300 C 760,260 900,250 1024,260 L 1024,576 L 0,576 Z'
             fill #e9dcc0 path 'M 380,576 C 430,520 600,470 660,420 C 720,370 800,260 832,196 L 846,198 C 820,270 760,390 720,440 C 660,500 560,540 520,576 Z'
             fill $near path 'M 0,500 C 160,470 280,480 380,520 L 380,576 L 0,576 Z' $(tree_mvg 200 470 80)" ;;
    sunset)
      s1='#3a3b85'; s2='#e07a8c'; s3='#ffcf8a'; glow='#fff0b0'; gx=380; gy=360; gr=360
      clouds=0.5; cloudcol='#ffc0c8'; far='#6a4a7a'; mid='#4a3a6a'; near='#2a1f3c'; lights='#ffd982'
      seacol='#7a5a8f'
      sea="fill #fff2c0 circle 380,360 380,300 fill $seacol rectangle 0,380 1024,576 fill rgba(255,220,160,0.7) rectangle 300,392 460,395 rectangle 320,410 440,412 rectangle 340,430 420,432 rectangle 350,452 410,453"
      back="fill $far path 'M 780,380 C 860,340 960,330 1024,336 L 1024,380 Z'" ;;
    festival)
      s1='#0d1236'; s2='#2a2f6e'; s3='#6a4f8a'; glow='#ffd8a0'; gx=512; gy=330; gr=300
      stars=1; clouds=0.2; cloudcol='#9fb2e8'; far='#262c5e'; mid='#1a1f48'; near='#10132e'; lights='#ffd982'
      sea="fill #1f2a5a rectangle 0,380 1024,576"
      back="$(lighthouse_mvg 760 380 100 '#e8e2d6' '#b8404a') $(town_mvg 420 "$mid" "$lights")"
      local k lx mvgl=""
      for ((k = 0; k < 24; k++)); do
        lx=$((k * 44 + 10))
        mvgl+="fill $( case $((k % 4)) in 0) echo '#ff8a80';; 1) echo '#ffd080';; 2) echo '#a0e0ff';; *) echo '#ffb0e0';; esac ) circle $lx,$(( 140 + (k % 6 - 3) * (k % 6 - 3) * 6 )) $((lx + 6)),$(( 140 + (k % 6 - 3) * (k % 6 - 3) * 6 )) "
      done
      front="fill $near path 'M 0,500 L 1024,480 L 1024,576 L 0,576 Z' $mvgl" ;;
    dusk)  s1='#3b3f86'; s2='#c779a8'; s3='#ffc89a'; glow='#fff0c8'; gx=300; gy=360; gr=420
           clouds=0.45; cloudcol='#ffd9e0'; far='#8a6aa8'; mid='#5b4a86'; near='#2c2550'; lights='#ffd982' ;;
    night) s1='#0b0f2a'; s2='#1f2c63'; s3='#4a5a9a'; glow='#cfe0ff'; gx=760; gy=120; gr=260
           stars=1; clouds=0.18; cloudcol='#9fb2e8'; far='#2a3470'; mid='#1c2352'; near='#0e1230'
           moon=1; lights='#ffe6a0' ;;
    day)   s1='#5d9be0'; s2='#a8d4f5'; s3='#eaf6ff'; glow='#ffffff'; gx=180; gy=80; gr=300
           clouds=0.75; cloudcol='#ffffff'; far='#8fc4b0'; mid='#5fa58a'; near='#3b7a66'; lights='#fff6d8' ;;
    title) s1='#141a44'; s2='#4b3f8c'; s3='#f0a7b8'; glow='#ffe3c4'; gx=512; gy=470; gr=520
           stars=1; clouds=0.3; cloudcol='#f6c7dc'; far='#6b5096'; mid='#3d3170'; near='#1b1838'; lights='#ffd982'
           back="$(lighthouse_mvg 560 392 70 '#8a78b8' '#5a4a8a')" ;;
  esac
  if [[ -z $back && -z $front ]]; then
    back="fill $far path 'M 0,400 C 160,340 300,370 430,390 C 560,410 700,330 860,350 C 950,362 1000,380 1024,384 L 1024,576 L 0,576 Z'
          fill $mid path 'M 0,450 C 140,420 260,430 380,452 C 520,478 640,420 780,430 C 900,440 980,460 1024,470 L 1024,576 L 0,576 Z'"
    [[ $scene == title ]] || back+=" $(town_mvg 462 "$mid" "$lights")"
    front="fill $near path 'M 0,520 C 200,500 420,470 640,480 C 780,486 900,456 1024,430 L 1024,576 L 0,576 Z'"
    [[ $scene == night ]] || front+=" fill $near $(tree_mvg 820 470 100)"
  fi
  [[ $scene == title ]] && back="fill $far path 'M 0,400 C 160,340 300,370 430,390 C 560,410 700,330 860,350 C 950,362 1000,380 1024,384 L 1024,576 L 0,576 Z' $(lighthouse_mvg 560 392 70 '#8a78b8' '#5a4a8a') fill $mid path 'M 0,450 C 140,420 260,430 380,452 C 520,478 640,420 780,430 C 900,440 980,460 1024,470 L 1024,576 L 0,576 Z'"
  local starry=()
  (( stars )) && starry=(
    \( -size 1024x576 xc:black -seed 11 +noise Random -channel G -separate +channel
       -threshold 99.75% -blur 0x0.7 -level 0%,35%
       \( -size 1024x576 gradient:white-black -level 0%,70% \) -compose multiply -composite \)
    -compose screen -composite)
  (( moon )) && sea+=" fill #fbf6e4 circle 760,120 760,152 fill #dfe6f7 circle 748,112 748,118 circle 770,132 770,136"
  convert \
    \( -size 1024x300 gradient:"$s1-$s2" \) \( -size 1024x276 gradient:"$s2-$s3" \) -append \
    \( -size $((gr * 2))x$((gr * 2)) radial-gradient:"$glow"-none \) \
    -geometry "+$((gx - gr))+$((gy - gr))" -compose screen -composite \
    "${starry[@]}" \
    \( -size 1024x576 xc:"$cloudcol" \
       \( -size 256x144 -seed 5 plasma:grey50-grey50 -colorspace gray -blur 0x3 \
          -resize 1024x576! -level 48%,78% \
          \( -size 1024x576 gradient:white-black -level 0%,120% \) -compose multiply -composite \) \
       -alpha off -compose copy_opacity -composite -channel A -evaluate multiply "$clouds" +channel \) \
    -compose over -composite \
    -draw "${sea:-point -1,-1}" \
    \( -size 1024x576 xc:none -draw "$back" -blur 0x1 \) -compose over -composite \
    \( -size 1024x576 xc:none -draw "${front:-point -1,-1}" \) -compose over -composite \
    \( -size 1024x120 gradient:'rgba(255,255,255,0)'-'rgba(255,240,230,0.12)' \) -geometry +0+360 -compose screen -composite \
    -seed 3 -attenuate 0.15 +noise Gaussian -blur 0x0.5 \
    -resize "${w}x${h}!" "${PNG_FLAGS[@]}" "PNG24:$out"
}

# --- characters ------------------------------------------------------------------

# figure OUT HAIR DRESS EYES STYLE FACE
# A stylised standing girl on a 400 x 800 transparent canvas whose bottom centre
# is where she stands. STYLE: long or short hair. FACE: normal or smile.
figure() {
  local out=$1 hair=$2 dress=$3 eyes=$4 style=$5 face=$6
  local line='#3a2d4a'
  local back fringe eyemvg mouth
  if [[ $style == long ]]; then
    back="path 'M 112,190 C 100,90 300,90 288,190 C 300,300 316,400 300,450 C 250,470 150,470 100,450 C 84,400 100,300 112,190 Z'"
    fringe="path 'M 124,188 C 114,58 286,58 276,188 L 262,140 L 240,170 L 222,128 L 200,166 L 176,126 L 158,170 L 140,140 Z'"
  else
    back="path 'M 114,200 C 96,80 304,80 286,200 C 296,250 290,290 270,300 L 130,300 C 110,290 104,250 114,200 Z'"
    fringe="path 'M 122,196 C 112,62 288,62 278,196 L 268,150 L 236,176 L 230,132 L 200,170 L 186,128 L 150,176 L 134,150 Z'"
  fi
  if [[ $face == smile ]]; then
    eyemvg="fill none stroke $line stroke-width 5 stroke-linecap round path 'M 158,190 Q 172,174 186,190' path 'M 214,190 Q 228,174 242,190' stroke none"
    mouth="fill #d8607a path 'M 186,222 Q 200,244 214,222 Z'"
  else
    eyemvg="fill white ellipse 172,188 13,16 0,360 ellipse 228,188 13,16 0,360 fill $eyes ellipse 173,190 10,14 0,360 ellipse 227,190 10,14 0,360 fill $line ellipse 173,192 5,8 0,360 ellipse 227,192 5,8 0,360 fill white circle 177,184 177,188 circle 231,184 231,188 fill none stroke $line stroke-width 3 path 'M 158,166 Q 172,160 186,166' path 'M 214,166 Q 228,160 242,166' stroke none"
    mouth="fill none stroke #b0506a stroke-width 3 stroke-linecap round path 'M 192,226 Q 200,231 208,226' stroke none"
  fi
  convert -size 400x800 xc:none -stroke none \
    -draw "fill $hair $back" \
    -draw "fill $SKIN stroke $SKINLINE stroke-width 2 rectangle 172,560 190,770 rectangle 210,560 228,770" \
    -draw "fill #4a3a5a ellipse 178,776 20,10 0,360 ellipse 222,776 20,10 0,360" \
    -draw "fill $SKIN stroke none rectangle 186,236 214,296" \
    -draw "fill $dress stroke $line stroke-width 2 path 'M 156,292 C 180,282 220,282 244,292 L 262,420 C 290,500 306,560 310,600 C 240,622 160,622 90,600 C 96,560 112,500 138,420 Z'" \
    -draw "fill rgba(255,255,255,0.18) stroke none path 'M 170,300 L 186,300 L 160,600 L 120,596 Z'" \
    -draw "fill rgba(20,10,40,0.18) stroke none path 'M 230,300 L 244,296 L 306,598 L 262,608 Z'" \
    -draw "fill $SKIN stroke $SKINLINE stroke-width 2 path 'M 146,318 L 118,468 L 134,472 L 162,324 Z' path 'M 254,318 L 282,468 L 266,472 L 238,324 Z'" \
    -draw "fill $SKIN stroke $SKINLINE stroke-width 2 circle 126,478 126,491 circle 274,478 274,491" \
    -draw "fill $dress stroke $line stroke-width 2 path 'M 158,292 C 138,296 132,316 134,352 L 164,356 Z' path 'M 242,292 C 262,296 268,316 266,352 L 236,356 Z'" \
    -draw "fill white stroke $line stroke-width 2 path 'M 170,288 L 200,318 L 230,288 L 216,284 L 200,300 L 184,284 Z'" \
    -draw "fill $ROSE stroke $line stroke-width 1 path 'M 200,318 L 184,334 L 190,340 L 200,326 L 210,340 L 216,334 Z' circle 200,320 200,325" \
    -draw "fill $SKIN stroke $SKINLINE stroke-width 2 ellipse 200,180 74,82 0,360" \
    -draw "fill rgba(242,140,160,0.35) stroke none ellipse 158,212 13,7 0,360 ellipse 242,212 13,7 0,360" \
    -draw "$eyemvg" -draw "$mouth" \
    -draw "fill $hair stroke none $fringe" \
    -draw "fill rgba(255,255,255,0.25) stroke none path 'M 150,124 Q 200,104 250,124 Q 200,116 150,132 Z'" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# cardigan OUT COLOUR: the clothing part of a figure (composite part row 1),
# 240 x 220, to be laid over the figure at (80, 280).
cardigan() {
  local out=$1 col=$2 line='#3a2d4a'
  convert -size 240x220 xc:none -stroke none \
    -draw "fill $col stroke $line stroke-width 2 path 'M 76,8 C 60,14 52,20 46,40 L 22,150 L 52,158 L 70,70 L 74,200 L 112,212 L 112,60 L 96,10 Z'" \
    -draw "fill $col stroke $line stroke-width 2 path 'M 164,8 C 180,14 188,20 194,40 L 218,150 L 188,158 L 170,70 L 166,200 L 128,212 L 128,60 L 144,10 Z'" \
    -draw "fill rgba(255,255,255,0.35) stroke none path 'M 80,20 L 92,24 L 84,190 L 78,188 Z' path 'M 150,24 L 160,20 L 162,188 L 156,190 Z'" \
    -draw "fill $GOLD stroke $line stroke-width 1 circle 104,100 104,105 circle 104,140 104,145 circle 104,180 104,185" \
    -draw "fill none stroke rgba(58,45,74,0.6) stroke-width 2 line 30,140 52,146 line 210,140 188,146" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# --- small pieces ------------------------------------------------------------------

# glow OUT W H COLOUR: a soft round light, brightest in the middle.
glow() {
  local out=$1 w=$2 h=$3 col=$4
  convert -size "${w}x${h}" radial-gradient:"$col"-none "${PNG_FLAGS[@]}" "PNG32:$out"
}

# sparkles OUT W H SEED COLOUR: scattered four-point stars and dots.
sparkles() {
  local out=$1 w=$2 h=$3 seed=$4 col=$5 mvg="" k x y r
  for ((k = 0; k < 14; k++)); do
    x=$(( (seed * 37 + k * 73) % (w - 20) + 10 )); y=$(( (seed * 53 + k * 41) % (h - 20) + 10 ))
    r=$(( 3 + (k * seed) % 7 ))
    if (( k % 3 == 0 )); then
      mvg+="path 'M $x,$((y - r * 2)) Q $x,$y $((x + r * 2)),$y Q $x,$y $x,$((y + r * 2)) Q $x,$y $((x - r * 2)),$y Q $x,$y $x,$((y - r * 2)) Z' "
    else
      mvg+="circle $x,$y $((x + r / 2 + 1)),$y "
    fi
  done
  convert -size "${w}x${h}" xc:none -fill "$col" -draw "$mvg" \
    \( +clone -blur 0x3 \) -compose screen -composite "${PNG_FLAGS[@]}" "PNG32:$out"
}

# petals OUT W H SEED: a drift of falling petals.
petals() {
  local out=$1 w=$2 h=$3 seed=$4 mvg="" k x y a
  for ((k = 0; k < 12; k++)); do
    x=$(( (seed * 31 + k * 67) % (w - 24) + 12 )); y=$(( (seed * 17 + k * 89) % (h - 24) + 12 ))
    a=$(( (k * 47 + seed * 13) % 180 ))
    mvg+="push graphic-context translate $x,$y rotate $a fill rgba(255,214,226,0.9) ellipse 0,0 9,5 0,360 fill rgba(242,160,182,0.9) ellipse 2,0 4,2 0,360 pop graphic-context "
  done
  convert -size "${w}x${h}" xc:none -draw "$mvg" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# scaled OUT PERCENT FUNCTION ARGS...: another picture function, scaled.
scaled() {
  local out=$1 pct=$2; shift 2
  "$1" part.png "${@:2}"
  convert part.png -resize "$pct%" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# logo OUT: the maker's logo for the white logo screen (shown at half size).
logo() {
  local out=$1
  convert -size 760x300 xc:none \
    -fill none -stroke "$VIOLET" -strokewidth 10 -draw "circle 150,150 150,40" \
    -stroke none -fill "$NIGHT" \
    -draw "path 'M 100,170 C 120,120 170,96 214,112 C 190,116 172,128 164,146 L 206,150 L 160,162 C 150,190 130,206 100,214 C 118,196 122,184 120,170 Z'" \
    -fill "$GOLD" -draw "circle 196,120 196,126" \
    -font "$(font_jp_prop)" -pointsize 96 -fill "$NIGHT" -gravity west -annotate +280-20 'Corvasse' \
    -pointsize 30 -fill "$VIOLET" -annotate +288+58 'visual novel works' \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# title_logo OUT PART: part 1 the name, part 2 the subtitle in Japanese.
title_logo() {
  local out=$1 part=$2
  if [[ $part == 1 ]]; then
    convert -size 640x170 xc:none -font "$(font_jp_prop)" -pointsize 120 -gravity center \
      -fill 'rgba(12,14,32,0.6)' -annotate +3+6 'Velmora' -blur 0x3 \
      -fill "$CREAM" -stroke "$ROSE" -strokewidth 2 -annotate +0+0 'Velmora' \
      -stroke none -fill "$GOLD" -draw "path 'M 96,138 L 544,138 L 544,142 L 96,142 Z'" \
      -draw "path 'M 320,128 L 330,140 L 320,152 L 310,140 Z'" \
      "${PNG_FLAGS[@]}" "PNG32:$out"
  else
    caption_args 28 "$CREAM" '― 灯台の見える町で ―' center 0 0
    convert -size 420x48 xc:none "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
  fi
}

# menu_text OUT W H TEXT: a title menu entry (caption with a small diamond).
menu_text() {
  local out=$1 w=$2 h=$3 text=$4
  caption_args 26 "$CREAM" "$text" west 34 0
  convert -size "${w}x${h}" xc:none -fill "$GOLD" \
    -draw "path 'M 10,$((h / 2)) L 16,$((h / 2 - 6)) L 22,$((h / 2)) L 16,$((h / 2 + 6)) Z'" "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# halo OUT W H: the hover light of a title menu entry.
halo() {
  local out=$1 w=$2 h=$3
  convert -size "${w}x${h}" xc:none -fill 'rgba(246,197,96,0.35)' \
    -draw "roundrectangle 6,8 $((w - 7)),$((h - 9)) 14,14" -blur 0x5 \
    -fill 'rgba(255,243,207,0.9)' -draw "rectangle 30,$((h - 8)) $((w - 30)),$((h - 7))" \
    -fill "$CREAM" -draw "path 'M 10,$((h / 2)) L 16,$((h / 2 - 8)) L 22,$((h / 2)) L 16,$((h / 2 + 8)) Z'" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# nameplate OUT TEXT COLOUR: the plate of a speaker's name.
nameplate() {
  local out=$1 text=$2 col=$3
  caption_args 22 "$CREAM" "$text" center 6 -2
  convert -size 200x44 xc:none \
    -fill 'rgba(12,14,32,0.45)' -draw "roundrectangle 6,8 197,43 16,16" -blur 0x2 \
    -fill "$NIGHT" -stroke "$col" -strokewidth 2 -draw "roundrectangle 3,3 194,38 16,16" \
    -stroke none -fill "$col" -draw "roundrectangle 10,10 16,31 3,3" "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# wait_cursor OUT: a small feather of light, 27 x 36.
wait_cursor() {
  convert -size 27x36 xc:none -fill "$GOLD" -stroke "$CREAM" -strokewidth 1 \
    -draw "path 'M 13,34 C 2,22 4,8 13,2 C 22,8 24,22 13,34 Z'" \
    -stroke "$INK" -draw "line 13,8 13,30" "${PNG_FLAGS[@]}" "PNG32:$1"
}

# emblem OUT SIZE: the ornamental ring of the chapter cards.
emblem() {
  local out=$1 n=$2 c=$(($2 / 2))
  local r1=$((c - 6)) r2=$((c * 78 / 100)) r3=$((c * 62 / 100)) mvg="" k
  for ((k = 0; k < 12; k++)); do
    mvg+="push graphic-context translate $c,$c rotate $((k * 30)) path 'M 0,-$r1 L 6,-$r2 L 0,-$((r2 - 8)) L -6,-$r2 Z' pop graphic-context "
  done
  convert -size "${n}x${n}" xc:none -fill none -stroke "$VIOLET" -strokewidth 4 \
    -draw "circle $c,$c $c,$((c - r2))" -stroke "$ROSE" -strokewidth 2 \
    -draw "circle $c,$c $c,$((c - r3))" -stroke none -fill "$GOLD" -draw "$mvg" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# glyph OUT SIZE COLOUR TEXT: one big character with a soft shadow.
glyph() {
  local out=$1 n=$2 col=$3 text=$4
  convert -size "${n}x${n}" xc:none -font "$(font_jp)" -pointsize $((n * 80 / 100)) -gravity center \
    -fill 'rgba(12,14,32,0.45)' -annotate +3+5 "$text" -blur 0x2 \
    -fill "$col" -stroke "$CREAM" -strokewidth 2 -annotate +0+0 "$text" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# band OUT W H COLOUR TEXT SIZE: a ribbon across a chapter card.
band() {
  local out=$1 w=$2 h=$3 col=$4 text=$5 size=$6
  caption_args "$size" "$CREAM" "$text" center 0 0
  convert -size "${w}x${h}" xc:none -fill "$col" \
    -draw "path 'M 0,0 L $w,0 L $((w - 20)),$((h / 2)) L $w,$h L 0,$h L 20,$((h / 2)) Z'" \
    -fill 'rgba(255,255,255,0.5)' -draw "rectangle 24,4 $((w - 24)),5 rectangle 24,$((h - 6)) $((w - 24)),$((h - 5))" "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# tinted OUT COLOUR PERCENT FUNCTION ARGS...: another picture, tinted (evening light).
tinted() {
  local out=$1 col=$2 pct=$3; shift 3
  "$1" part.png "${@:2}"
  convert part.png -fill "$col" -colorize "$pct%" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# scarf OUT COLOUR: the clothing part of the second figure, 160 x 190, laid
# over the figure at (120, 250).
scarf() {
  local out=$1 col=$2 line='#3a2d4a'
  convert -size 160x190 xc:none -stroke "$line" -strokewidth 2 -fill "$col" \
    -draw "path 'M 24,28 C 40,8 120,8 136,28 C 140,44 128,58 80,60 C 32,58 20,44 24,28 Z'" \
    -draw "path 'M 96,50 L 120,176 L 92,184 L 80,56 Z'" \
    -draw "path 'M 84,54 L 66,160 L 44,152 L 70,50 Z'" \
    -stroke none -fill 'rgba(255,255,255,0.55)' \
    -draw "rectangle 30,30 130,34 polygon 98,120 118,116 120,124 100,128 polygon 54,120 70,124 68,132 50,128" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# event_sunset OUT: the first heroine on the lighthouse gallery at sunset.
event_sunset() {
  local out=$1
  landscape sky.png 1024 576 sunset
  figure fig.png '#8a5a44' '#f2a0b6' '#5a7fd0' long smile
  convert fig.png -fill '#ff9a50' -colorize 18% -resize 125% fig2.png
  convert sky.png fig2.png -geometry +500-60 -composite \
    -fill '#2a1f3c' -draw "rectangle 0,430 1024,446 rectangle 0,500 1024,510 rectangle 0,560 1024,576" \
    -draw "rectangle 60,420 76,576 rectangle 300,420 316,576 rectangle 540,420 556,576 rectangle 780,420 796,576 rectangle 1000,420 1016,576" \
    -fill 'rgba(255,190,120,0.5)' -draw "rectangle 0,430 1024,432" \
    \( -size 1024x576 radial-gradient:'rgba(255,160,90,0)'-'rgba(40,20,60,0.45)' \) -compose over -composite \
    "${PNG_FLAGS[@]}" "PNG24:$out"
}

# event_studio OUT: the second heroine in her photo studio, holding a camera.
event_studio() {
  local out=$1
  figure fig.png '#2c2c4a' '#5cb8b2' '#c0506a' short smile
  convert fig.png -resize 120% fig2.png
  convert -size 1024x576 gradient:'#fbe9d6-#e8c9b4' \
    -fill '#f6dcc4' -draw "rectangle 0,440 1024,576" -fill '#c9a58e' -draw "rectangle 0,436 1024,442" \
    -fill '#8fb6d8' -stroke '#7a5a48' -strokewidth 10 -draw "rectangle 70,60 330,330" \
    -stroke '#7a5a48' -strokewidth 6 -draw "line 200,60 200,330 line 70,195 330,195" -stroke none \
    \( -size 1024x576 xc:none -fill 'rgba(255,250,220,0.35)' \
       -draw "polygon 80,70 320,70 620,576 260,576" -blur 0x12 \) -compose over -composite \
    -fill '#ded6cc' -draw "rectangle 560,40 1000,470" -fill '#cfc6bb' -draw "rectangle 560,40 1000,56" \
    -fill '#3d3340' -draw "rectangle 900,200 908,470 line 904,470 870,560 line 904,470 940,560" \
    -draw "polygon 870,120 940,120 960,200 850,200" \
    -fill 'rgba(255,255,240,0.8)' -draw "ellipse 905,185 40,10 0,360" \
    fig2.png -geometry +560+30 -composite \
    -fill '#2a2a33' -stroke '#111118' -strokewidth 2 -draw "roundrectangle 736,432 848,496 10,10" \
    -fill '#55556a' -draw "circle 792,464 792,440" -fill '#9ad0ff' -draw "circle 792,464 792,452" \
    -fill '#2a2a33' -draw "rectangle 752,422 780,434" -stroke none -fill "$SKIN" \
    -draw "circle 736,480 736,494 circle 848,480 848,494" \
    -seed 4 -attenuate 0.1 +noise Gaussian "${PNG_FLAGS[@]}" "PNG24:$out"
}

# photo_chip OUT SRC: an old photograph (of the picture SRC, the lighthouse
# festival), 400 x 300 RGBA.
photo_chip() {
  local out=$1
  convert "$2" -resize 360x216! -sepia-tone 55% -modulate 105,70 \
    -bordercolor '#fbf4e4' -border 14x14 -gravity south -background '#fbf4e4' -splice 0x34 \
    -font "$(font_jp)" -pointsize 16 -fill '#7a6a58' -annotate +0+10 '灯台まつり' \
    -background none -rotate -3 \
    \( +clone -background black -shadow 50x4+4+6 \) +swap -background none -layers merge +repage \
    -gravity center -extent 400x300 "${PNG_FLAGS[@]}" "PNG32:$out"
}

# message_window OUT: the story's message window, 1000 x 180.
message_window() {
  local out=$1
  panel win.png 1000 180 18 'rgba(47,55,112,1)' 'rgba(27,31,59,1)' "$LAVENDER" 0.94
  convert win.png -fill none -stroke 'rgba(246,197,96,0.7)' -strokewidth 1 \
    -draw "line 240,30 380,30" -stroke none -fill "$GOLD" \
    -draw "path 'M 384,30 L 390,24 L 396,30 L 390,36 Z'" \
    -fill 'rgba(185,172,236,0.25)' -draw "rectangle 140,160 860,161" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# --- settings pieces -----------------------------------------------------------

# thumb OUT W H COLOUR: a scroll-bar thumb; upper half normal, lower half pressed.
thumb() {
  local out=$1 w=$2 h=$3 col=$4 hh=$(($3 / 2))
  convert -size "${w}x${h}" xc:none -stroke "$CREAM" -strokewidth 2 \
    -fill "$col" -draw "roundrectangle 2,2 $((w - 3)),$((hh - 3)) 6,6" \
    -fill "$ROSE" -draw "roundrectangle 2,$((hh + 2)) $((w - 3)),$((h - 3)) 6,6" \
    -stroke 'rgba(42,36,64,0.5)' -strokewidth 1 \
    -draw "line $((w / 2 - 3)),$((hh / 2 - 5)) $((w / 2 - 3)),$((hh / 2 + 5)) line $((w / 2 + 3)),$((hh / 2 - 5)) $((w / 2 + 3)),$((hh / 2 + 5))" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# hue_ring OUT: the colour picker's 300 x 300 hue ring; the colour at the
# pointer's angle a = atan2(y - 150, x - 150) is the hue 180 - a, which is what
# the picker computes when it is dragged.
hue_ring() {
  local out=$1
  # the hue field is computed at half size and enlarged as RGB, which is smooth
  convert -size 150x150 xc: -fx 'mod(180 - atan2(j - 74.5, i - 74.5) * 180 / pi + 720, 360) / 360' \
    -size 150x150 xc:white -size 150x150 xc:gray50 -set colorspace HSL -combine -colorspace sRGB \
    -resize 300x300! \
    \( -size 300x300 xc:black -fill white -draw 'circle 150,150 150,2' \
       -fill black -draw 'circle 150,150 150,38' \) -alpha off -compose copy_opacity -composite \
    -fill none -stroke 'rgba(255,246,230,0.9)' -strokewidth 2 \
    -draw 'circle 150,150 150,2' -draw 'circle 150,150 150,38' \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# ring_cursor OUT: the colour picker's cursor.
ring_cursor() {
  convert -size 20x20 xc:none -fill none -stroke "$SHADE" -strokewidth 4 -draw 'circle 10,10 10,3' \
    -stroke white -strokewidth 2 -draw 'circle 10,10 10,3' "${PNG_FLAGS[@]}" "PNG32:$1"
}

# check_mark OUT: a gold check in a small box.
check_mark() {
  convert -size 28x28 xc:none -fill "$NIGHT" -stroke "$LAVENDER" -strokewidth 2 \
    -draw 'roundrectangle 2,2 25,25 5,5' -fill none -stroke "$GOLD" -strokewidth 4 \
    -draw "path 'M 7,14 L 12,20 L 22,7'" "${PNG_FLAGS[@]}" "PNG32:$1"
}

# screen_base SRC: the blurred, darkened backdrop of the system screens into
# base.png, made from another picture of the build.
screen_base() {
  convert "$1" -resize 256x144! -blur 0x1.5 -resize 1024x576! -blur 0x1.5 -resize 1024x576! -fill "$NIGHT" -colorize 55% \
    \( -size 1024x576 xc:none -fill 'rgba(255,255,255,0.05)' \
       -draw "$(for ((k = -600; k < 1024; k += 48)); do printf 'polygon %d,0 %d,0 %d,576 %d,576 ' $k $((k + 16)) $((k + 592)) $((k + 576)); done)" \) \
    -compose over -composite base.png
}

# mvg_box X Y W H: draw commands of a rounded box of the system screens.
mvg_box() {
  printf "fill rgba(12,14,32,0.5) stroke none roundrectangle %d,%d %d,%d 10,10 " $(($1 + 3)) $(($2 + 4)) $(($1 + $3 + 2)) $(($2 + $4 + 3))
  printf "fill rgba(27,31,59,0.88) stroke %s stroke-width 2 roundrectangle %d,%d %d,%d 10,10 stroke none " "$LAVENDER" "$1" "$2" $(($1 + $3 - 1)) $(($2 + $4 - 1))
}

# mvg_track X Y W H: the groove of a horizontal scroll bar.
mvg_track() {
  printf "fill rgba(12,14,32,0.8) stroke rgba(185,172,236,0.7) stroke-width 1 roundrectangle %d,%d %d,%d 5,5 stroke none " \
    "$1" $(($2 + $4 / 2 - 5)) $(($1 + $3 - 1)) $(($2 + $4 / 2 + 5))
}

# add_text ARRAY SIZE COLOUR X Y TEXT: appends to the array ARRAY the annotate
# arguments of a caption with its top left at (X, Y) (gravity northwest) and a
# soft shadow; captions hold blanks, so they travel in arrays, not in strings.
add_text() {
  local -n arr=$1
  arr+=(-pointsize "$2" -fill 'rgba(12,14,32,0.7)' -annotate "+$(($4 + 1))+$(($5 + 2))" "$6"
        -fill "$3" -annotate "+$4+$5" "$6")
}

# add_ctext ARRAY SIZE COLOUR CX CY TEXT W H: a caption centred on (CX, CY) of a
# W x H canvas.
add_ctext() {
  local -n arr2=$1
  local g dx=$(($4 - $7 / 2)) dy=$(($5 - $8 / 2))
  g=$(printf '%+d%+d' "$dx" "$dy")
  arr2+=(-gravity center -pointsize "$2" -fill 'rgba(12,14,32,0.7)'
         -annotate "$(printf '%+d%+d' $((dx + 1)) $((dy + 2)))" "$6"
         -fill "$3" -annotate "$g" "$6" -gravity northwest)
}

# --- system screens ------------------------------------------------------------

# file_screen OUT SRC: the save/load screen's backdrop (from the picture SRC)
# with its ten slot boxes, nine page tabs and three buttons painted in
# (positions as in layouts/file.txt).
file_screen() {
  local out=$1 mvg="" k c r x y args=()
  screen_base "$2"
  for ((k = 0; k < 10; k++)); do
    c=$((k / 5)); r=$((k % 5)); x=$((40 + c * 480)); y=$((78 + r * 92))
    mvg+="$(mvg_box $x $y 464 86) fill rgba(8,10,24,0.9) stroke rgba(185,172,236,0.5) stroke-width 1 rectangle $((x + 9)),$((y + 8)) $((x + 135)),$((y + 78)) stroke none "
    add_text args 14 "$LAVENDER" $((x + 384)) $((y + 60)) "No."
  done
  for ((k = 0; k < 9; k++)); do
    x=$((452 + 60 * k))
    mvg+="$(mvg_box $x 22 52 34) "
    add_text args 20 "$CREAM" $((x + 20)) 30 "$((k + 1))"
  done
  for k in 0 1 2; do
    x=$((560 + 150 * k))
    mvg+="$(mvg_box $x 540 140 28) "
  done
  add_text args 16 "$CREAM" 588 546 "タイトルへ"
  add_text args 16 "$CREAM" 736 546 "ゲーム終了"
  add_text args 16 "$CREAM" 904 546 "閉じる"
  add_text args 16 "$LAVENDER" 268 36 "PAGE"
  convert base.png -draw "$mvg" -fill "$GOLD" -draw "rectangle 40,66 1004,67" \
    -font "$(font_jp)" -gravity northwest "${args[@]}" "${PNG_FLAGS[@]}" "PNG24:$out"
}

# digit_sheet OUT: the digits 0-9 in 14 x 18 cells of a 56 x 54 sheet
# (0 1 2 3 / 4 5 6 7 / 8 9).
digit_sheet() {
  local out=$1 d args=()
  for d in 0 1 2 3 4 5 6 7 8 9; do
    args+=(-annotate "+$(((d % 4) * 14 + 2))+$(((d / 4) * 18 + 1))" "$d")
  done
  convert -size 56x54 xc:none -font "$(font_jp)" -pointsize 17 -gravity northwest \
    -fill "$GOLD" "${args[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# log_screen OUT: the backlog's translucent backdrop with its step buttons and
# the scroll-bar groove painted in.
log_screen() {
  local out=$1 args=() k mvg=""
  for k in 0 1 2; do
    mvg+="fill rgba(185,172,236,0.25) rectangle 60,$((200 + 180 * k)) 880,$((200 + 180 * k)) "
  done
  mvg+="$(mvg_box 950 80 44 40) $(mvg_box 950 130 44 40) $(mvg_box 950 460 44 40) $(mvg_box 950 510 44 40) "
  mvg+="fill $CREAM polygon 962,104 972,92 982,104 polygon 962,96 972,84 982,96 polygon 962,150 972,138 982,150 "
  mvg+="polygon 962,474 972,486 982,474 polygon 962,524 972,536 982,524 polygon 962,532 972,544 982,532 "
  mvg+="fill rgba(12,14,32,0.8) stroke rgba(185,172,236,0.7) roundrectangle 912,180 924,450 6,6 stroke none "
  add_text args 30 "$CREAM" 700 14 "バックログ"
  convert -size 1024x576 xc:'rgba(16,18,44,0.86)' -draw "$mvg" \
    -fill "$GOLD" -draw "rectangle 620,60 930,61" \
    -font "$(font_jp)" -gravity northwest "${args[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# speaker OUT STATE: the backlog's voice button (off: quiet, on: lit).
speaker() {
  local out=$1 state=$2 col=$LAVENDER
  [[ $state == on ]] && col=$GOLD
  convert -size 40x40 xc:none -fill "$NIGHT" -stroke "$col" -strokewidth 2 -draw 'circle 20,20 20,2' \
    -stroke none -fill "$col" -draw "polygon 10,16 15,16 22,9 22,31 15,24 10,24" \
    -fill none -stroke "$col" -strokewidth 2 -draw "arc 18,13 30,27 -60,60" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# cfg_screen OUT SRC: the settings screen's backdrop, from the picture SRC.
cfg_screen() {
  screen_base "$2"
  convert base.png -fill "$GOLD" -draw "rectangle 24,64 1000,65" "${PNG_FLAGS[@]}" "PNG24:$1"
}

# mvg_choice X Y CAPTION: a two-choice option box; callers add the caption.
mvg_choice() {
  printf "fill rgba(8,10,24,0.6) stroke rgba(185,172,236,0.6) stroke-width 1 roundrectangle %d,%d %d,%d 8,8 stroke none " \
    "$1" "$2" $(($1 + 109)) $(($2 + 29))
}

# cfg_panel OUT KIND: one frame of the settings screen with its captions,
# option boxes and scroll-bar grooves painted in; KIND: system, sound,
# message, voice, text (positions as in layouts/config.txt, relative to the
# panel's own place).
cfg_panel() {
  local out=$1 kind=$2 mvg="" args=() w h k x y
  case $kind in
    system)
      w=484; h=448
      local labels=(画面モード ボイスカット 演出スキップ クイックロード確認 名前の色分け 右クリック)
      local a=(ウィンドウ する しない する する スキップ) b=(全画面 しない する しない しない 窓を消す)
      add_text args 22 "$GOLD" 20 12 "システム"
      for ((k = 0; k < 6; k++)); do
        y=$((52 + 52 * k))
        add_text args 17 "$CREAM" 20 $((y + 5)) "${labels[k]}"
        mvg+="$(mvg_choice 226 $y) $(mvg_choice 346 $y) "
        add_ctext args 15 "$CREAM" 281 $((y + 15)) "${a[k]}" "$w" "$h"
        add_ctext args 15 "$CREAM" 401 $((y + 15)) "${b[k]}" "$w" "$h"
      done
      add_text args 17 "$CREAM" 20 370 "ウィンドウ透明度"
      mvg+="$(mvg_track 226 368 230 24) " ;;
    sound)
      w=484; h=250
      local labels=(音楽 効果音 ボイス システム音)
      add_text args 22 "$GOLD" 20 8 "サウンド"
      for ((k = 0; k < 4; k++)); do
        add_text args 17 "$CREAM" 20 $((48 + 40 * k)) "${labels[k]}"
        mvg+="$(mvg_track 160 $((46 + 40 * k)) 240 24) "
      done
      add_text args 17 "$CREAM" 20 204 "システムボイス"
      mvg+="fill rgba(8,10,24,0.6) stroke rgba(185,172,236,0.6) stroke-width 1 rectangle 158,202 361,227 "
      mvg+="roundrectangle 364,204 387,225 4,4 stroke none fill $CREAM polygon 369,211 382,211 375,220 " ;;
    message)
      w=484; h=190
      add_text args 22 "$GOLD" 20 8 "メッセージ"
      add_text args 17 "$CREAM" 20 45 "スキップ"
      mvg+="$(mvg_choice 160 40) $(mvg_choice 280 40) "
      add_ctext args 15 "$CREAM" 215 55 "既読のみ" "$w" "$h"
      add_ctext args 15 "$CREAM" 335 55 "すべて" "$w" "$h"
      add_text args 17 "$CREAM" 20 92 "文字の速さ"
      add_text args 17 "$CREAM" 20 138 "オート待ち"
      mvg+="$(mvg_track 160 90 240 24) $(mvg_track 160 136 240 24) "
      add_text args 12 "$LAVENDER" 410 95 "速い"
      add_text args 12 "$LAVENDER" 410 141 "長い" ;;
    voice)
      w=976; h=448
      local names=(ヒロインＡ ヒロインＢ ヒロインＣ ヒロインＤ 主人公 キャラＡ キャラＢ キャラＣ キャラＤ キャラＥ キャラＦ キャラＧ キャラＨ その他)
      add_text args 22 "$GOLD" 20 12 "キャラクター別音量"
      for ((k = 0; k < 14; k++)); do
        x=$((20 + 476 * (k / 7))); y=$((52 + 52 * (k % 7)))
        add_text args 17 "$CREAM" "$x" $((y + 5)) "${names[k]}"
        mvg+="$(mvg_track $((x + 140)) $((y + 3)) 180 24) $(mvg_choice $((x + 336)) $y) "
        add_ctext args 15 "$CREAM" $((x + 391)) $((y + 15)) "試聴" "$w" "$h"
      done ;;
    text)
      w=976; h=448
      add_text args 22 "$GOLD" 20 12 "文字の色"
      for ((k = 0; k < 15; k++)); do
        x=$((20 + 200 * (k / 5))); y=$((52 + 56 * (k % 5)))
        mvg+="fill rgba(8,10,24,0.6) stroke rgba(185,172,236,0.6) stroke-width 1 roundrectangle $x,$y $((x + 189)),$((y + 33)) 8,8 stroke none "
      done
      add_text args 15 "$LAVENDER" 20 340 "名前を選んで、右の輪と三角形で色を決めます。"
      mvg+="fill rgba(8,10,24,0.6) stroke rgba(185,172,236,0.6) stroke-width 1 roundrectangle 640,368 939,401 8,8 stroke none "
      add_text args 15 "$CREAM" 684 375 "白とのグラデーション" ;;
  esac
  local tmp=panel_$kind.png
  convert -size "${w}x${h}" xc:none -draw "$(mvg_box 0 0 $((w - 4)) $((h - 4)))" "$tmp"
  convert "$tmp" -draw "$mvg" -font "$(font_jp)" -gravity northwest "${args[@]}" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# extra_screen OUT SRC: the extras screens' backdrop (from the picture SRC)
# with the menu panel on the left.
extra_screen() {
  screen_base "$2"
  panel menu.png 232 460 18 "$INDIGO" "$NIGHT" "$LAVENDER" 0.9
  convert base.png menu.png -geometry +16+64 -composite \
    -fill "$GOLD" -draw "rectangle 270,58 1000,59" "${PNG_FLAGS[@]}" "PNG24:$1"
}

# thumb_frame OUT W H: a gallery place; shows a closed lock until a thumbnail
# covers it.
thumb_frame() {
  local out=$1 w=$2 h=$3 cx=$(($2 / 2)) cy=$(($3 / 2))
  convert -size "${w}x${h}" xc:none -draw "$(mvg_box 0 0 $((w - 2)) $((h - 2)))" \
    -fill rgba'(8,10,24,0.9)' -draw "rectangle 6,6 $((w - 9)),$((h - 19))" \
    -fill none -stroke "$LAVENDER" -strokewidth 3 -draw "arc $((cx - 9)),$((cy - 22)) $((cx + 9)),$((cy - 2)) 180,360" \
    -stroke none -fill "$LAVENDER" -draw "roundrectangle $((cx - 13)),$((cy - 12)) $((cx + 13)),$((cy + 8)) 3,3" \
    "${PNG_FLAGS[@]}" "PNG32:$out"
}

# thumbnail OUT W H SRC: another picture of the build (@DEST in a recipe),
# reduced and framed.
thumbnail() {
  local out=$1 w=$2 h=$3 src=$4
  convert "$src" -resize "${w}x${h}^" -gravity center -extent "${w}x${h}" \
    -fill none -stroke "$CREAM" -strokewidth 2 -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
    "${PNG_FLAGS[@]}" "PNG24:$out"
}

# card_scenery OUT COLOUR: the harbour's silhouette for the chapter cards.
card_scenery() {
  local out=$1 col=$2
  convert -size 1024x220 xc:none -draw "$(town_mvg 220 "$col" 'rgba(255,255,255,0.5)')" \
    -draw "$(lighthouse_mvg 860 220 90 "$col" 'rgba(255,255,255,0.45)')" \
    -channel A -evaluate multiply 0.55 +channel "${PNG_FLAGS[@]}" "PNG32:$out"
}

# interval_screen OUT SRC: shown while a saved game is loaded; a night scene
# (the picture SRC), dimmed, with a glow round the lighthouse's light.
interval_screen() {
  local args=()
  add_text args 30 "$CREAM" 700 500 "読み込み中…"
  convert "$2" -resize 1024x576! -fill "$NIGHT" -colorize 35% \
    \( -size 520x520 radial-gradient:'rgba(255,240,190,0.45)'-none \) -geometry +500+60 -compose screen -composite \
    -compose over -font "$(font_jp)" -gravity northwest "${args[@]}" "${PNG_FLAGS[@]}" "PNG24:$1"
}

# fin_mark OUT: the end mark, 150 x 90.
fin_mark() {
  convert -size 150x90 xc:none -font "$(font_jp_prop)" -pointsize 52 -gravity center \
    -fill 'rgba(12,14,32,0.6)' -annotate +2-6 'Fin' -blur 0x2 -fill "$CREAM" -annotate +0-8 'Fin' \
    -fill "$GOLD" -draw "rectangle 20,66 130,67" -draw "path 'M 75,60 L 81,67 L 75,74 L 69,67 Z'" \
    "${PNG_FLAGS[@]}" "PNG32:$1"
}

# --- emotions and picture characters ------------------------------------------

# emotion OUT KIND: the marks over a character's head.
emotion() {
  local out=$1 kind=$2 line='#3a2d4a'
  case $kind in
    question)
      convert -size 96x96 xc:none -fill white -stroke "$line" -strokewidth 3 -draw 'circle 48,44 48,8' \
        -draw "polygon 30,70 40,88 50,76" -stroke none -draw 'circle 48,44 48,11' \
        -font "$(font_jp)" -pointsize 52 -gravity center -fill "$VIOLET" -annotate +0-4 '？' miff:- ;;
    anger)
      convert -size 80x80 xc:none -fill none -stroke '#e0404a' -strokewidth 8 \
        -draw "stroke-linecap round path 'M 12,32 Q 32,32 32,12' path 'M 48,12 Q 48,32 68,32' path 'M 12,48 Q 32,48 32,68' path 'M 48,68 Q 48,48 68,48'" miff:- ;;
    steam1|steam2)
      local o=0; [[ $kind == steam2 ]] && o=12
      convert -size 90x70 xc:none -fill white -stroke '#9aa0b8' -strokewidth 3 \
        -draw "circle $((30 + o)),40 $((30 + o)),22 circle $((55 - o / 2)),30 $((55 - o / 2)),12 circle 62,48 62,34" \
        -stroke none -draw "circle $((30 + o)),40 $((30 + o)),25 circle $((55 - o / 2)),30 $((55 - o / 2)),15 circle 62,48 62,37" miff:- ;;
    sweat)
      convert -size 40x60 xc:none -fill '#8fd0ff' -stroke '#3a7ab8' -strokewidth 3 \
        -draw "path 'M 20,4 C 28,20 36,30 36,40 C 36,50 28,56 20,56 C 12,56 4,50 4,40 C 4,30 12,20 20,4 Z'" \
        -stroke none -fill white -draw 'ellipse 14,40 4,7 0,360' miff:- ;;
    sweat2a|sweat2b)
      local d=0; [[ $kind == sweat2b ]] && d=10
      convert -size 70x70 xc:none -fill '#8fd0ff' -stroke '#3a7ab8' -strokewidth 2 \
        -draw "path 'M 20,$((6 + d)) C 26,18 30,24 30,30 C 30,38 24,42 20,42 C 14,42 10,38 10,30 C 10,24 14,18 20,$((6 + d)) Z'" \
        -draw "path 'M 50,$((22 - d)) C 56,34 60,40 60,46 C 60,54 54,58 50,58 C 44,58 40,54 40,46 C 40,40 44,34 50,$((22 - d)) Z'" miff:- ;;
    thunder)
      convert -size 70x100 xc:none -fill "$GOLD" -stroke '#b07a10' -strokewidth 3 \
        -draw "polygon 40,4 10,56 32,56 22,96 60,38 38,38 52,4" miff:- ;;
    glad1|glad2)
      local r=0; [[ $kind == glad2 ]] && r=30
      convert -size 96x96 xc:none \
        -draw "push graphic-context translate 48,48 rotate $r fill $ROSE stroke white stroke-width 2 path 'M 0,-34 Q 6,-6 34,0 Q 6,6 0,34 Q -6,6 -34,0 Q -6,-6 0,-34 Z' pop graphic-context" \
        -fill "$GOLD" -draw "circle $((16 + r / 3)),18 $((16 + r / 3)),24 circle 80,$((72 - r / 3)) 80,$((77 - r / 3))" miff:- ;;
    star)
      convert -size 26x26 xc:none -fill "$GOLD" -stroke '#b07a10' -strokewidth 1 \
        -draw "polygon 13,1 16,9 25,9 18,15 21,24 13,19 5,24 8,15 1,9 10,9" miff:- ;;
    heart)
      convert -size 26x26 xc:none -fill '#e8507a' -stroke '#a02a50' -strokewidth 1 \
        -draw "path 'M 13,24 C 4,17 1,12 1,8 C 1,4 4,1 8,1 C 11,1 13,4 13,6 C 13,4 15,1 18,1 C 22,1 25,4 25,8 C 25,12 22,17 13,24 Z'" \
        -stroke none -fill 'rgba(255,255,255,0.7)' -draw 'ellipse 7,7 3,2 0,360' miff:- ;;
  esac | write_png 32 "$out"
}

# --- SD animations -------------------------------------------------------------

# chibi OUT HAIR DRESS EYES STYLE FACE: a small big-headed figure, 150 x 210.
chibi() {
  local out=$1
  figure big.png "$2" "$3" "$4" "$5" "$6"
  # the head, enlarged, over a shortened body
  convert big.png -crop 400x300+0+40 +repage -resize 150x112! head.png
  convert big.png -crop 400x520+0+280 +repage -resize 110x100! body.png
  convert -size 150x210 xc:none body.png -geometry +20+104 -composite \
    head.png -geometry +0+0 -composite "${PNG_FLAGS[@]}" "PNG32:$out"
}

# sd_base OUT SRC [CHIBI X Y]...: an SD animation's 640 x 388 scene made of
# the picture SRC and chibis (ha, ha_smile, hb, hb_smile) standing on it.
sd_base() {
  local out=$1; shift
  convert "$1" -resize 640x388! sdland.png; shift
  local args=() who x y
  while (($# >= 3)); do
    who=$1 x=$2 y=$3; shift 3
    case $who in
      ha) chibi c_$who.png '#8a5a44' '#f2a0b6' '#5a7fd0' long normal ;;
      ha_smile) chibi c_$who.png '#8a5a44' '#f2a0b6' '#5a7fd0' long smile ;;
      hb) chibi c_$who.png '#2c2c4a' '#5cb8b2' '#c0506a' short normal ;;
      hb_smile) chibi c_$who.png '#2c2c4a' '#5cb8b2' '#c0506a' short smile ;;
    esac
    args+=(c_$who.png -geometry "+$x+$y" -composite)
  done
  convert sdland.png "${args[@]}" "${PNG_FLAGS[@]}" "PNG24:$out"
}

# cropped OUT SRC W H: the picture SRC scaled to cover W x H and cut to it
# around its centre (a view taller than the screen from a background).
cropped() {
  convert "$2" -resize "$3x$4^" -gravity center -extent "$3x$4" "${PNG_FLAGS[@]}" "PNG24:$1"
}

# bust OUT SRC: a close-up of a figure from its picture: head and shoulders,
# larger (a character whose name ends in _b).
bust() {
  convert "$2" -crop 400x500+0+0 +repage -resize 120% "${PNG_FLAGS[@]}" "PNG32:$1"
}

# resized OUT SRC W H: another picture of the build, resized (opaque).
resized() {
  convert "$2" -resize "$3x$4!" "${PNG_FLAGS[@]}" "PNG24:$1"
}

# sign OUT W H TEXT: a hanging sign board.
sign() {
  local out=$1 w=$2 h=$3 text=$4
  caption_args $(((h - 24) * 50 / 100)) '#5a3a2a' "$text" center 0 8 'rgba(255,255,255,0.6)'
  convert -size "${w}x${h}" xc:none -stroke '#6a4a3a' -strokewidth 3 \
    -draw "line $((w / 4)),0 $((w / 4)),20 line $((w * 3 / 4)),0 $((w * 3 / 4)),20" \
    -fill '#f3dfc0' -draw "roundrectangle 4,18 $((w - 5)),$((h - 5)) 10,10" "${CAPTION[@]}" "${PNG_FLAGS[@]}" "PNG32:$out"
}

# run as a script: bash lib.sh FUNCTION OUT ARGS...
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  "$@"
fi
