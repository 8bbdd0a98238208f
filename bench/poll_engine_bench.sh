#!/usr/bin/env bash
# Benchmark of the poll engine against the relay simulator, at the default
# timings: CPU time of the program over a polling run, and each poll cycle's
# duration against its floor (the mandated waits plus the bytes on the wire).
#   bench/poll_engine_bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(mktemp -d "${TMPDIR:-/tmp}/calvetra-bench-XXXXXX")
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$here"
}
trap cleanup EXIT

"$build/tools/relay-sim/relay-sim" rtu --link "$here/bus" --quiet > "$here/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$here/bus" ] && break; sleep 0.05; done

# Default settings with the bus at the simulator; addresses RVA 3, RVB 1, RVC 7.
"$(dirname "$0")/../scripts/sim_config.sh" "$build" "$here/programa" "$here/bus"

cd "$here/programa"
/usr/bin/time -f "%U %S" -o "$here/cpu" "$build/app/Calvetra" --headless --seconds "$seconds" \
  > "$here/out.txt" 2>&1 || true
read -r user sys < "$here/cpu"

slots=123; relays=3
# One read: 8 request bytes + 7 reply bytes, 11 bits a byte (start, 8 data, two stop bits).
floor=$(awk -v s=$slots -v r=$relays 'BEGIN { printf "%.3f", s*0.002 + r*0.5 + s*15*11/57600 }')
waits=$(awk -v s=$slots -v r=$relays 'BEGIN { printf "%.3f", s*0.002 + r*0.5 }')
grep -a "^ciclo" "$here/out.txt" | sed 's/.*(\([0-9.]*\) s).*/\1/' > "$here/cycles"
awk -v u="$user" -v s="$sys" -v t="$seconds" -v f="$floor" -v w="$waits" '
  { n++; sum += $1; if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
  END {
    printf "cpu: %.2f s user + %.2f s system over %d s = %.2f %% of one core\n", u, s, t, 100*(u+s)/t
    printf "cycles: %d, mean %.3f s, min %.3f s, max %.3f s\n", n, sum/n, min, max
    printf "floor on a real line at 57600 baud: %.3f s (waits %.3f s + wire); a pty has no wire time\n", f, w
    printf "mean cycle / mandated waits: %.3f (overhead %.1f %%)\n", (sum/n)/w, 100*((sum/n)/w - 1)
  }' "$here/cycles"
