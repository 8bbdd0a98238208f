#!/usr/bin/env bash
# Sets everything up, builds the program and starts it.
# It runs in run/work (settings, logs and register files go there and in run/).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALVETRA_BUILD:-$here/build}"

"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$build" -DBUILD_TESTING=OFF -DCALVETRA_BENCH=OFF

run="$here/run"
mkdir -p "$run/work"
# The windows load their pictures from Imagem/ (and a few from ../Imagem).
for d in "$run/work/Imagem" "$run/Imagem"; do
  mkdir -p "$d"
  cp -r "$here/Imagem/." "$d/"
done
cd "$run/work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$build/app/Calvetra" "$@"
fi
exec "$build/app/Calvetra" "$@"
