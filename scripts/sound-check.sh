#!/usr/bin/env bash
# Plays a level in the window under a virtual display with the automatic player, captures what
# OpenAL Soft would play through its wave-file output (no sound card needed), and prints the mix's
# figures: energy shares per band, peak dBFS, integrated loudness (LUFS) and the clash against the
# march. Exits 1 when a figure misses its goal (tools/sound_figures.py holds the goals).
set -euo pipefail
# Options: --build DIR (the build whose battle plays, build/test by default), --level N (14 by
# default: a march, then a clash of 26 enemies; only level 14's figures are held to their goals),
# --seconds S (20 by default), --out DIR (mix.wav, figures.json and spectrum.png; build/sound).
usage="usage: bash scripts/sound-check.sh [--build DIR] [--level N] [--seconds S] [--out DIR]   (captures a level played in the window through OpenAL Soft's wave output and checks the mix's figures)"
build=build/test level=14 seconds=20 out=build/sound
while (($#)); do
  case "$1" in
    -h|--help) echo "$usage"; exit 0;;
    --build) build="$2"; shift 2;;
    --level) level="$2"; shift 2;;
    --seconds) seconds="$2"; shift 2;;
    --out) out="$2"; shift 2;;
    *) echo "sound-check: unknown argument \"$1\"" >&2; echo "$usage" >&2; exit 2;;
  esac
done
[[ "$level" =~ ^[0-9]+$ ]] && ((level >= 1)) || { echo "sound-check: --level: expected a whole number from 1, not \"$level\"" >&2; exit 2; }
cd "$(dirname "$0")/.."
battle="$build/battle"
[ -x "$battle" ] || { echo "sound-check: no program at $battle (build it first, or name the build with --build)" >&2; exit 2; }
for tool in xvfb-run /usr/bin/python3; do
  command -v "$tool" > /dev/null || { echo "sound-check: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 2; }
done
/usr/bin/python3 -c "import numpy" 2> /dev/null || { echo "sound-check: numpy is missing (bash scripts/setup.sh installs python3-numpy)" >&2; exit 2; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# OpenAL Soft's wave backend writes the mix to the file at the pace of real time.
cat > "$work/alsoft.conf" <<EOF
[general]
drivers = wave
frequency = 44100
channels = stereo
sample-type = int16
[wave]
file = $out/mix.wav
EOF
# A scratch store that starts the level asked for (the level counter counts from 0).
mkdir -p "$work/prefs"
printf '{\n  "LevelNumber": %d\n}\n' "$((level - 1))" > "$work/prefs/prefs.json"
rm -f "$out/mix.wav"
ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$battle" --prefs "$work/prefs" window --tap --bot --seconds "$seconds" \
  > "$work/window.log" 2>&1 || { cat "$work/window.log" >&2; echo "sound-check: the window failed" >&2; exit 1; }
if grep -q "no sound" "$work/window.log"; then
  cat "$work/window.log" >&2
  echo "sound-check: the window played no sound, so nothing was captured" >&2
  exit 1
fi
[ -s "$out/mix.wav" ] || { echo "sound-check: OpenAL Soft wrote no $out/mix.wav" >&2; exit 1; }
echo "sound-check: level $level, $seconds s through OpenAL Soft's wave output -> $out/mix.wav"
# The battle starts at once (--tap). The automatic player shops and places its first troops in the
# first seconds; then the armies march until they meet at about 6 s, and fight to about 16 s (on
# level 14; other levels take their own stretches, so only level 14's figures are checked).
goals=(); ((level == 14)) && goals=(--goals)
/usr/bin/python3 tools/sound_figures.py "$out/mix.wav" --start 0.3 --march 2.5 5.5 --clash 7 16 "${goals[@]}" \
  --json "$out/figures.json" --spectrum "$out/spectrum.png"
