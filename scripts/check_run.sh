#!/usr/bin/env bash
# The README's first command as a newcomer meets it: a fresh clone of the
# repository (no run/ left over from an earlier run), no display, and each of
# the three roads in turn. For each, scripts/run.sh must start the program
# under the virtual X server; the program presses Play for every relay
# (--play), stays up until --seconds ends it (exit code 0), and relay-sim must
# have been polled: the temperature log of each relay the road reaches gains records.
#   scripts/check_run.sh BUILD_DIR [SECONDS]
# BUILD_DIR is an existing build tree (CALVETRA_BUILD for run.sh, so nothing
# is built again); it polls SECONDS (default 20) per road.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: scripts/check_run.sh BUILD_DIR [SECONDS]}" && pwd)"
seconds=${2:-20}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
clone="$tmp/calvetra"
if ! git clone --quiet "$here" "$clone" 2>/dev/null; then
  # Not a git checkout (an unpacked archive): a copy without builds or runs.
  mkdir -p "$clone"
  tar -C "$here" --exclude='./build*' --exclude=./run -cf - . | tar -C "$clone" -xf -
fi

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
records() { if [ -f "$clone/run/Log/LogAddress_$1" ]; then wc -l <"$clone/run/Log/LogAddress_$1"; else echo 0; fi; }

# No display: run.sh must start the program under xvfb-run itself. A
# sanitizer build's leak report at exit would be Qt's and the fonts', not ours.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export CALVETRA_BUILD="$build"

# The relays each road reaches with run.sh's settings: the TCP gateway's image
# (registers 0..99) holds no RVC temperatures, and the Firebase settings name
# one relay, the RVB.
declare -A logs=([rtu]="3.RVA 5.RVB 7.RVC" [tcp]="3.RVA 5.RVB" [firebase]="5.RVB")

failed=0
for road in rtu tcp firebase; do
  export CALVETRA_SIM_PORT
  CALVETRA_SIM_PORT="$(free_port)"
  declare -A before=()
  for f in ${logs[$road]}; do before[$f]=$(records "$f"); done
  out="$tmp/run-$road.log"
  start=$SECONDS
  rc=0
  timeout --kill-after=10 $((seconds + 300)) "$clone/scripts/run.sh" --road "$road" --play --seconds "$seconds" \
    >"$out" 2>&1 || rc=$?
  took=$((SECONDS - start))
  problems=()
  [ "$rc" -eq 0 ] || problems+=("run.sh ended with status $rc")
  grep -q "xvfb-run" "$out" || problems+=("run.sh did not start a virtual X server")
  # It ended through --seconds, not before: it stayed up all that time.
  [ "$took" -ge "$seconds" ] || problems+=("the program ended after ${took} s, before its ${seconds} s")
  for f in ${logs[$road]}; do
    after=$(records "$f")
    [ "$after" -gt "${before[$f]}" ] || problems+=("no new record in LogAddress_$f (${before[$f]} before, $after after)")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    summary=""
    for f in ${logs[$road]}; do summary+=" LogAddress_$f +$(($(records "$f") - before[$f]))"; done
    echo "run.sh --road $road: up ${took} s, new records:$summary"
  else
    failed=1
    echo "run.sh --road $road FAILED:" >&2
    printf '  %s\n' "${problems[@]}" >&2
    echo "--- its output (last 40 lines):" >&2
    tail -n 40 "$out" >&2
  fi
  unset before
done
exit "$failed"
