#!/usr/bin/env bash
# Sets everything up, builds the program and the relay simulator, and starts
# the program against three simulated relays on a virtual RS-485 bus, or with
# --road tcp behind a Modbus TCP gateway (its image of registers 0..99), with
# --road gateway behind a transparent Modbus TCP gateway (each relay at its own
# unit id), or with --road firebase through a local Firebase database and its
# field gateway. Other arguments go to the program.
# It runs in run/programa (settings, logs and register files go there and in run/).
# Open a relay's window, press Play and its temperatures show within seconds.
# CALVETRA_NO_SIM=1 starts the program alone, with the settings it has.
# CALVETRA_BUILD=DIR uses that build tree; when it is configured already only
# the program and the simulator are brought up to date in it, as they are.
# The program's own options (Calvetra --help) follow, e.g. --play --seconds 20.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALVETRA_BUILD:-$here/build}"
road=rtu
if [ "${1:-}" = "--road" ]; then
  road=${2:?--road needs rtu, tcp, gateway or firebase}
  shift 2
fi
case "$road" in rtu|tcp|gateway|firebase) ;; *) echo "--road is rtu, tcp, gateway or firebase" >&2; exit 2 ;; esac

"$here/scripts/setup.sh"
if [ -n "${CALVETRA_BUILD:-}" ] && [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" -j "${CALVETRA_JOBS:-$(nproc)}" --target Calvetra relay-sim
else
  "$here/scripts/build.sh" "$build" -DBUILD_TESTING=OFF -DCALVETRA_BENCH=OFF
fi
build="$(cd "$build" && pwd)"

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

# The simulated relays: RVA at 3, RVB at 5, RVC at 7.
link="$run/ttyRELAYS"
port=$link
case "$road" in
  rtu)
    rm -f "$link"
    "$build/tools/relay-sim/relay-sim" rtu --link "$link" --rva 3 --rvb 5 --rvc 7 --quiet &
    ready() { [ -e "$link" ]; } ;;
  tcp)
    port=${CALVETRA_SIM_PORT:-1502}
    "$build/tools/relay-sim/relay-sim" tcp --port "$port" --rva 3 --rvb 5 --rvc 7 --quiet &
    ready() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; } ;;
  gateway)
    port=${CALVETRA_SIM_PORT:-1502}
    "$build/tools/relay-sim/relay-sim" tcp --transparent --port "$port" --rva 3 --rvb 5 --rvc 7 --quiet &
    ready() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; } ;;
  firebase)
    port=${CALVETRA_SIM_PORT:-9000}
    "$build/tools/relay-sim/relay-sim" firebase --port "$port" --rva 3 --rvb 5 --rvc 7 --quiet &
    export FIREBASE_DATABASE_EMULATOR_HOST="127.0.0.1:$port"
    ready() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; } ;;
esac
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  ready && break
  kill -0 "$sim" 2>/dev/null || { echo "relay-sim did not start" >&2; exit 1; }
  sleep 0.05
done

# Settings for the chosen road, the same addresses. Written when they do not
# point at the simulator yet; settings changed in the program otherwise
# survive a restart.
# A fresh checkout has no settings file yet: its lines are then empty.
conf_line() { if [ -f Conf/Config.Conf ]; then sed -n "${1}p" Conf/Config.Conf; fi; }
# The Modbus TCP gateway's kind (Conf/Gateway.Conf; none: the mirror).
gateway_kind() { k=$(sed -n 's/^Gateway=//p' Conf/Gateway.Conf 2>/dev/null || true); echo "${k:-espelho}"; }
want="COM_RS485 $link"
have="$(conf_line 24) $(conf_line 2)"
case "$road" in
  tcp) want="COM_TCP $port espelho"; have="$(conf_line 24) $(conf_line 20) $(gateway_kind)" ;;
  gateway) want="COM_TCP $port transparente"; have="$(conf_line 24) $(conf_line 20) $(gateway_kind)" ;;
  firebase) want="COM_Firebase AA:BB:CC:DD:EE:FF"; have="$(conf_line 24) $(conf_line 14)" ;;
esac
if [ "$have" != "$want" ]; then
  "$here/scripts/sim_config.sh" "$build" . "$port" 3 5 7 0.05 "$road"
fi

"${gui[@]}" "$build/app/Calvetra" "$@"
