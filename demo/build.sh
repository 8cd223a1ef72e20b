#!/usr/bin/env bash
# Builds the demo game from its sources into a game folder:
#
#   bash demo/build.sh BUILD OUT
#
# BUILD is a CMake build folder holding velmora and velmora-tool; OUT is the
# game folder (created if needed; the program's own files there, debug.txt
# and _error.txt, are left alone). Generated pictures, sounds, voices and the
# movie are kept in BUILD/demo-cache under the hash of their recipe and of the
# tools' versions, so a rebuild redoes only what changed. The same sources
# always give the same bytes. Every resource the scenario and the tables name
# is checked in OUT (demo/check.py); the first failure stops the build.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC

if [[ $# -ne 2 ]]; then
  echo "usage: bash demo/build.sh BUILD OUT" >&2
  exit 2
fi
demo=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
tool=$build/velmora-tool
game=$build/velmora
cache=$build/demo-cache
# Files of one build only, remade each time.
scratch=$cache/scratch
stage=$cache/stage
jobs=2

say() { echo "demo: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

for f in "$tool" "$game"; do [[ -x $f ]] || fail "$f is missing; build the project first"; done
for t in sox oggenc espeak-ng ffmpeg iconv perl python3 sha256sum; do
  command -v "$t" >/dev/null || fail "$t is missing; run scripts/setup"
done
mkdir -p "$cache/assets" "$cache/art"

# The tools' versions are part of every key: a new sox or oggenc makes new sounds.
tool_versions=$(
  sox --version 2>&1 | head -1
  oggenc --version 2>&1 | head -1
  espeak-ng --version 2>&1 | head -1
  ffmpeg -version 2>&1 | head -1
  convert -version 2>&1 | head -1
)

# Nothing to do when the sources, the program and the tools are those of the
# last build and OUT still holds exactly what that build wrote.
inputs=$( (
  cd "$demo"
  find . -type f ! -name '*.pyc' -print0 | sort -z | xargs -0 sha256sum
  sha256sum "$tool" "$game"
  echo "$tool_versions"
) | sha256sum | cut -c1-64)
out_digest() { (cd "$out" && xargs -a "$cache/files" -d '\n' sha256sum 2>&1) | sha256sum | cut -c1-64; }
if [[ -f $cache/built && -f $cache/files && $(cat "$cache/built") == "$inputs $(out_digest)" ]]; then
  say "the game in $out is up to date"
  exit 0
fi
rm -f "$cache/built"
rm -rf "$stage" "$scratch"
mkdir -p "$stage"/{Screen,Picture,Chara,Mask,Sound,plain} "$scratch"

# --- cached assets -------------------------------------------------------------
key_of() { printf '%s\n' "$tool_versions" "$@" | sha256sum | cut -c1-32; }

failures=$scratch/failures
# spawn NAME COMMAND...: runs a job in the background, at most $jobs at once.
spawn() {
  local name=$1
  shift
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  ("$@" || echo "$name" >>"$failures") &
}
wait_all() {
  wait
  [[ ! -s $failures ]] || fail "failed to make: $(tr '\n' ' ' <"$failures")"
}

# cached KEY DEST COMMAND...: DEST is the cached file of KEY, made by COMMAND
# (which writes the path given as its last argument) when it is missing.
cached() {
  local key=$1 dest=$2
  shift 2
  local file=$cache/assets/$key
  echo "$key" >>"$scratch/keys"
  if [[ ! -f $file ]]; then
    local tmp
    tmp=$(mktemp "$cache/assets/tmp.XXXXXX")
    "$@" "$tmp" || {
      rm -f "$tmp"
      return 1
    }
    mv "$tmp" "$file"
  fi
  mkdir -p "$(dirname "$dest")"
  cp "$file" "$dest"
}

# A fixed Ogg serial number per file, from its name.
serial_of() { cksum <<<"$1" | cut -d' ' -f1; }

ogg_from_wav() { # NAME WAV OUT
  oggenc -Q -q 3 -s "$(serial_of "$1")" -o "$3" "$2"
}

make_music() { # RECIPE OUT
  local wav
  wav=$(mktemp "$scratch/music.XXXXXX")
  bash "$demo/sound/music.sh" "$1" "$wav" && ogg_from_wav "$(basename "$1")" "$wav" "$2"
  local status=$?
  rm -f "$wav"
  return $status
}

make_effect() { # ARGS OUT
  local args
  read -r -a args <<<"$1"
  sox -R -D -V1 -r 44100 -c 1 -n -b 16 -t wav "$2" "${args[@]}"
}

# Voices of one speaker differ in pitch and speed.
voice_style() {
  case $1 in
    ha) echo "-p 72 -s 165" ;;
    hb) echo "-p 56 -s 185" ;;
    pc) echo "-p 30 -s 160" ;;
    *) echo "-p 50 -s 170" ;;
  esac
}

make_voice() { # NAME STYLE READING OUT
  local wav raw
  raw=$(mktemp "$scratch/voice.XXXXXX")
  wav=$(mktemp "$scratch/voice.XXXXXX")
  local style
  read -r -a style <<<"$2"
  espeak-ng -v ja "${style[@]}" -w "$raw" "$3" &&
    sox -R -D -V1 -t wav "$raw" -b 16 -t wav "$wav" gain -n -3 pad 0.05 0.15 &&
    ogg_from_wav "$1" "$wav" "$4"
  local status=$?
  rm -f "$raw" "$wav"
  return $status
}

make_movie() { # EXTENSION RECIPE OUT
  local pattern movie
  pattern=$(mktemp "$scratch/movie.XXXXXX")
  movie=$(mktemp "$scratch/movie.XXXXXX.$1")
  # The recipe makes the pictures and sound; the tool makes the game's movie
  # of them (an MPEG-1 system stream; for ".lmf" stored as (256 - b) mod 256).
  bash "$2" "$pattern" && "$tool" movie encode "$pattern" "$movie" && mv "$movie" "$3"
  local status=$?
  rm -f "$pattern" "$movie"
  return $status
}

rm -f "$failures"
music_script=$(cat "$demo/sound/music.sh")
for recipe in "$demo"/sound/music/*.txt; do
  name=$(basename "$recipe" .txt)
  spawn "BGM/$name.ogg" cached "$(key_of music "$music_script" "$(cat "$recipe")")" \
    "$stage/Sound/BGM/$name.ogg" make_music "$recipe"
done
while IFS=$'\t' read -r name folder args; do
  [[ -z $name || $name == \#* ]] && continue
  spawn "$name.wav" cached "$(key_of effect "$args")" "$stage/$folder/$name.wav" make_effect "$args"
done <"$demo/sound/effects.tsv"
while IFS=$'\t' read -r name reading; do
  [[ -z $name || $name == \#* ]] && continue
  code=${name:2:2}
  style=$(voice_style "$code")
  spawn "$name.ogg" cached "$(key_of voice "$name" "$style" "$reading")" \
    "$stage/Sound/Voice/$code/$name.ogg" make_voice "$name" "$style" "$reading"
done <"$demo/sound/voices.tsv"
while IFS=$'\t' read -r name reading; do
  [[ -z $name || $name == \#* ]] && continue
  style=$(voice_style ha)
  spawn "$name.ogg" cached "$(key_of voice "$name" "$style" "$reading")" \
    "$stage/Screen/SystemVoice/$name.ogg" make_voice "$name" "$style" "$reading"
done <"$demo/sound/sysvoices.tsv"
for recipe in "$demo"/movie/*.sh; do
  name=$(basename "$recipe" .sh)
  spawn "Movie/$name.lmf" cached "$(key_of movie "$(cat "$recipe")" "$(sha256sum <"$tool")")" \
    "$stage/plain/Movie/$name.lmf" make_movie lmf "$recipe"
done
# Background movies are plain MPEG-1 members of the picture archive.
for recipe in "$demo"/movie/background/*.sh; do
  name=$(basename "$recipe" .sh)
  spawn "movie/$name.mpg" cached "$(key_of bgmovie "$(cat "$recipe")" "$(sha256sum <"$tool")")" \
    "$stage/Picture/movie/$name.mpg" make_movie mpg "$recipe"
done

# The pictures and their tables, drawn while the sounds are made.
art_status=0
bash "$demo/art/build.sh" "$tool" "$stage" "$cache/art" >"$scratch/art.log" 2>&1 || art_status=$?
say "pictures drawn (${SECONDS}s)"
wait_all
say "sounds and movie made (${SECONDS}s)"
# Assets no recipe asks for any more are dropped from the cache.
find "$cache/assets" -type f -printf '%f\n' | sort | comm -23 - <(sort -u "$scratch/keys") |
  while read -r stale; do rm -f "$cache/assets/$stale"; done
if ((art_status != 0)); then
  cat "$scratch/art.log" >&2
  fail "demo/art/build.sh failed"
fi

# --- scenario ------------------------------------------------------------------

# The compiler writes its log into the working folder.
(cd "$scratch" && "$tool" scc compile "$demo/scenario/start.txt" -o "$stage/plain/Scenario.dat" --utf8 \
  --export-scenes "$scratch/scenes") || {
  cat "$scratch/_error.txt" >&2 || true
  fail "the scenario does not compile"
}
# Scene replay: each exported scene is shipped under its scene name, the name
# of the source file it was cut from (s00@saka -> s00). The export is
# Shift-JIS already.
mkdir -p "$stage/Screen/Extra/Scene/Scene"
for scene in "$scratch/scenes"/*.txt; do
  [[ -e $scene ]] || fail "the scenario exports no scene"
  name=$(basename "$scene" .txt)
  cp "$scene" "$stage/Screen/Extra/Scene/Scene/${name%%@*}.txt"
done

# --- tables --------------------------------------------------------------------

# Row n - 1 of BGMLoop.csv belongs to track n; tracks without a recipe get
# no loop points.
last=$(find "$demo/sound/music" -name '*.txt' -printf '%f\n' | sort | tail -1)
last=$((10#${last%.txt}))
for ((n = 1; n <= last; n++)); do
  recipe=$(printf '%s/sound/music/%02d.txt' "$demo" "$n")
  if [[ -f $recipe ]]; then
    echo "$(bash "$demo/sound/music.sh" --loop-start "$recipe"),0"
  else
    echo "0,0"
  fi
done >"$stage/Sound/BGM/BGMLoop.csv"
iconv -f UTF-8 -t CP932 "$demo/sound/SystemVoice.csv" >"$stage/Screen/SystemVoice/SystemVoice.csv"
mkdir -p "$stage/plain/ADV/table"
iconv -f UTF-8 -t CP932 "$demo/tables/map.csv" >"$stage/plain/ADV/table/map.csv"

# --- the game folder -----------------------------------------------------------

next=$scratch/out
mkdir -p "$next/ADV"
for pak in Screen:Screen.pak Picture:ADV/Picture.pak Chara:ADV/Chara.pak Mask:ADV/Mask.pak Sound:ADV/Sound.pak; do
  "$tool" pak create "$stage/${pak%%:*}" "$next/${pak#*:}" >/dev/null || fail "cannot pack ${pak#*:}"
done
cp -r "$stage/plain/." "$next/"
cp "$game" "$next/velmora"

# Bring OUT up to date: changed files are replaced, files that are no longer
# made are removed (but not what the program writes there itself).
(cd "$next" && find . -type f) | sort >"$scratch/files"
while read -r f; do
  if ! cmp -s "$next/$f" "$out/$f"; then
    mkdir -p "$(dirname "$out/$f")"
    cp -p "$next/$f" "$out/$f"
  fi
done <"$scratch/files"
(cd "$out" && find . -type f ! -name debug.txt ! -name _error.txt) | sort | comm -13 "$scratch/files" - |
  while read -r f; do rm -f "$out/$f"; done
find "$out" -mindepth 1 -type d -empty -delete

say "game folder written (${SECONDS}s)"

# --- checks --------------------------------------------------------------------

# A folder that was checked before and has not changed since need not be checked again.
stamp=$( (
  cd "$out"
  xargs -a "$scratch/files" sha256sum
  sha256sum "$demo/check.py" "$tool"
) | sha256sum | cut -c1-64)
if [[ $(cat "$cache/checked" 2>/dev/null) != "$stamp" ]]; then
  rm -f "$cache/checked"
  python3 "$demo/check.py" "$tool" "$out" || fail "the game folder $out fails its checks"
  echo "$stamp" >"$cache/checked"
fi
cp "$scratch/files" "$cache/files"
echo "$inputs $(out_digest)" >"$cache/built"
say "built the game in $out (${SECONDS}s)"
