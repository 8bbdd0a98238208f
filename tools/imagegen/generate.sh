#!/usr/bin/env bash
# Regenerates the program's pictures:
#   tools/imagegen/generate.sh BUILD/tools/imagegen/calvetra-imagegen Imagem
# Runs the generator into the folder, then makes the GIF copy of the logo
# with ImageMagick (Qt cannot write GIF). Builds nothing itself.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 GENERATOR OUTDIR" >&2
  exit 2
fi
gen=$1
out=$2

command -v convert >/dev/null || { echo "$0: ImageMagick's convert is needed" >&2; exit 1; }

QT_QPA_PLATFORM=offscreen "$gen" "$out"

# GIF has on/off transparency only: cut the logo's soft edge at half.
convert "$out/logo_vellomar7.png" -channel A -threshold 50% +channel "$out/logo_vellomar7.gif"
echo "logo_vellomar7.gif $(identify -format '%wx%h' "$out/logo_vellomar7.gif")"
