#!/usr/bin/env bash
# Writes a contact sheet of every level of the battle into build/gallery/: each level at its
# start, its first clash and its end, portrait (540x960) and landscape (1280x720), and the clash
# again as a player with deuteranopia and one with protanopia would see it. The pictures come from
# `battle shot` (no display needed); ImageMagick's montage lays them out. A sheet of languages shows
# one battle and its end screen in each language the game has.
#   bash scripts/gallery.sh            # every level
#   bash scripts/gallery.sh 1 3        # levels 1 to 3
#   bash scripts/gallery.sh --language de 1 3   # their pictures in German
set -euo pipefail
usage="usage: bash scripts/gallery.sh [--language CODE] [FIRST [LAST]]   (levels, default every level; the text in that language, default English; writes build/gallery/)"
cd "$(dirname "$0")/.."
language=()
levelArgs=()
while (($#)); do
  case "$1" in
    (-h|--help) echo "$usage"; exit 0;;
    (--language)
      if (($# < 2)); then echo "gallery.sh: --language needs a code (see --help)" >&2; exit 2; fi
      if [ ! -f "assets/lang/$2.json" ] || [ "${2#*/}" != "$2" ]; then
        echo "gallery.sh: --language: \"$2\" is none of the game's languages ($(cd assets/lang && ls *.json | sed 's/\.json$//' | paste -sd ' '))" >&2
        exit 2
      fi
      language=(--language "$2")
      shift 2;;
    (*) levelArgs+=("$1"); shift;;
  esac
done
set -- ${levelArgs[@]+"${levelArgs[@]}"}
# The levels are checked before the build: the loop below does arithmetic on them, where a word
# is read as a variable's name.
if (($# > 2)); then echo "gallery.sh: at most two levels, the first and the last (see --help)" >&2; exit 2; fi
for n in "$@"; do
  case "$n" in (''|*[!0-9]*) echo "gallery.sh: level '$n' is not a number (see --help)" >&2; exit 2;; esac
done
levels=$(python3 -c 'import json; d=json.load(open("assets/scenes/Battle.json"))
print(next(len(c["levels"]) for o in d["objects"] for c in o.get("components", []) if c["type"] == "LevelManager"))')
first=$((10#${1:-1}))
last=$((10#${2:-$levels}))
if ((first < 1 || last > levels || first > last)); then
  echo "gallery.sh: levels $first to $last are not within 1 to $levels" >&2; exit 2
fi
bash scripts/setup.sh > /dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBATTLE_TESTS=OFF > /dev/null
cmake --build build/release --target battle > /dev/null
battle=./build/release/battle
out=build/gallery
mkdir -p "$out"
# Colour-vision deficiencies as colour matrices on linear-ish RGB (Machado et al., severity 1).
deuteranopia="0.367 0.861 -0.228 0.280 0.673 0.047 -0.012 0.043 0.969"
protanopia="0.152 1.053 -0.205 0.115 0.786 0.099 -0.004 -0.048 1.052"
shoot_level() {
  local level=$1 d="$out/level$1" size w h
  mkdir -p "$d"
  for size in 540x960 1280x720; do
    w=${size%x*}
    h=${size#*x}
    "$battle" shot ${language[@]+"${language[@]}"} --level "$level" --at 0.5 --width "$w" --height "$h" --out "$d/start-$size.png" > /dev/null
    "$battle" shot ${language[@]+"${language[@]}"} --level "$level" --moment clash --width "$w" --height "$h" --out "$d/clash-$size.png" \
      --boxes "$d/clash-$size.json" > /dev/null
    "$battle" shot ${language[@]+"${language[@]}"} --level "$level" --moment end --width "$w" --height "$h" --out "$d/end-$size.png" > /dev/null
  done
  convert "$d/clash-540x960.png" -color-matrix "$deuteranopia" "$d/clash-deuteranopia.png"
  convert "$d/clash-540x960.png" -color-matrix "$protanopia" "$d/clash-protanopia.png"
  montage -font DejaVu-Sans -label '%t' -pointsize 14 \
    "$d/start-540x960.png" "$d/clash-540x960.png" "$d/end-540x960.png" \
    "$d/clash-deuteranopia.png" "$d/clash-protanopia.png" \
    -tile 5x1 -geometry 270x480+6+6 -title "Level $level, portrait" "$d/portrait.png"
  montage -font DejaVu-Sans -label '%t' -pointsize 14 \
    "$d/start-1280x720.png" "$d/clash-1280x720.png" "$d/end-1280x720.png" \
    -tile 3x1 -geometry 480x270+6+6 -title "Level $level, landscape" "$d/landscape.png"
  echo "level $level: $d"
}
# The screens around a battle: the home screen opening on the card of a level's new enemy kinds,
# the shop over it and as the battle's sheet, the complete screen once its stars have arrived, and
# the fail screen with its tip (a beginner's loss: melee troops only).
shoot_teaching() {
  local d="$out/teaching"
  mkdir -p "$d"
  "$battle" shot ${language[@]+"${language[@]}"} --level 5 --moment home --at 0.5 --width 540 --height 960 --out "$d/home-card.png" > /dev/null
  "$battle" shot ${language[@]+"${language[@]}"} --level 12 --moment home --at 0.5 --width 540 --height 960 --out "$d/home-card-throwers.png" > /dev/null
  "$battle" shot ${language[@]+"${language[@]}"} --level 1 --moment home --press HomeShopButton --width 540 --height 960 --out "$d/home-shop.png" > /dev/null
  "$battle" shot ${language[@]+"${language[@]}"} --level 1 --at 3 --press UpgradeButton --width 540 --height 960 --out "$d/battle-sheet.png" > /dev/null
  "$battle" shot ${language[@]+"${language[@]}"} --level 1 --moment end --after 2.5 --width 540 --height 960 --out "$d/complete.png" > /dev/null
  "$battle" shot ${language[@]+"${language[@]}"} --level 12 --bot novice --moment end --after 2.5 --width 540 --height 960 --out "$d/fail-tip.png" > /dev/null
  montage -font DejaVu-Sans -label '%t' -pointsize 14 \
    "$d/home-card.png" "$d/home-card-throwers.png" "$d/home-shop.png" "$d/battle-sheet.png" "$d/complete.png" \
    "$d/fail-tip.png" -tile 6x1 -geometry 270x480+6+6 -title "Home, shop, complete and fail screens" "$d/screens.png"
  echo "screens: $d"
}
# One battle (level 1, 3 s in) and its complete screen in every language, a column each.
shoot_languages() {
  local d="$out/languages" code battles=() ends=()
  mkdir -p "$d"
  for code in $(cd assets/lang && ls *.json | sed 's/\.json$//'); do
    "$battle" shot --language "$code" --level 1 --at 3 --width 540 --height 960 --out "$d/battle-$code.png" > /dev/null
    "$battle" shot --language "$code" --level 1 --moment end --after 2.5 --width 540 --height 960 --out "$d/end-$code.png" > /dev/null
    battles+=("$d/battle-$code.png")
    ends+=("$d/end-$code.png")
  done
  montage -font DejaVu-Sans -label '%t' -pointsize 14 "${battles[@]}" "${ends[@]}" -tile "${#battles[@]}x2" \
    -geometry 270x480+6+6 -title "Every language: a battle and its complete screen" "$d/languages.png"
  echo "languages: $d"
}
shoot_teaching &
shoot_languages &
# A few levels at a time: every shot plays its battle from the start.
sheets=("$out/teaching/screens.png" "$out/languages/languages.png")
for ((level = first; level <= last; level++)); do
  shoot_level "$level" &
  sheets+=("$out/level$level/portrait.png" "$out/level$level/landscape.png")
  if (((level - first) % 4 == 3)); then wait; fi
done
wait
montage -font DejaVu-Sans "${sheets[@]}" -tile 2x -geometry +8+8 -background '#20242c' "$out/gallery.png"
echo "wrote $out/gallery.png"
