#!/usr/bin/env bash
# Sets everything up, builds the program and the relay simulator, and starts
# the program against three simulated relays on a virtual RS-485 bus.
# It runs in run/programa (settings, logs and register files go there and in run/).
# Open a relay's window, press Play and its temperatures show within seconds.
# CALVETRA_NO_SIM=1 starts the program alone, with the settings it has.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALVETRA_BUILD:-$here/build}"

"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$build" -DBUILD_TESTING=OFF -DCALVETRA_BENCH=OFF

run="$here/run"
mkdir -p "$run/programa"
# The windows load their pictures from Imagem/ (and a few from ../Imagem).
for d in "$run/programa/Imagem" "$run/Imagem"; do
  mkdir -p "$d"
  cp -r "$here/Imagem/." "$d/"
done

gui=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  gui=(xvfb-run -a)
fi

cd "$run/programa"
if [ -n "${CALVETRA_NO_SIM:-}" ]; then
  exec "${gui[@]}" "$build/app/Calvetra" "$@"
fi

# The simulated relays: RVA at 3, RVB at 5, RVC at 7 on a fresh pty pair.
link="$run/ttyRELAYS"
rm -f "$link"
"$build/tools/relay-sim/relay-sim" rtu --link "$link" --rva 3 --rvb 5 --rvc 7 --quiet &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "relay-sim did not start" >&2; exit 1; }
  sleep 0.05
done

# Settings: RS-485 on the simulator's pty, the same addresses. Written when
# they do not point at the simulator yet; settings changed in the program
# otherwise survive a restart.
if [ "$(sed -n 2p Conf/Config.Conf 2>/dev/null)" != "$link" ]; then
  "$here/scripts/sim_config.sh" "$build" . "$link" 3 5 7 0.05
fi

"${gui[@]}" "$build/app/Calvetra" "$@"
