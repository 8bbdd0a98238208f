#!/usr/bin/env bash
# Benchmark of a 32-relay site (mixed models) on one simulated RS-485 line,
# the program in headless mode: CPU of the poll engine (share of one core),
# resident memory at the start and at the end, the temperature records each
# relay's log got, malformed records (must be 0), and whether every log holds
# only its own relay's address.
#   bench/site_bench.sh BUILD_DIR [MINUTES]     (default 10)
set -euo pipefail
build=$(cd "$1" && pwd)
minutes=${2:-10}
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m*60 }')
here=$(mktemp -d "${TMPDIR:-/tmp}/calvetra-site-bench-XXXXXX")
sim_pid=""
prog_pid=""
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$here"
}
trap cleanup EXIT

# 32 relays at addresses 1..32: RVA, RVB, RVC in turn, each at its own load.
mkdir -p "$here/programa/Conf"
site="$here/programa/Conf/Reles.Conf"
loads=()
for a in $(seq 1 32); do
  case $(( a % 3 )) in 1) m=RVA ;; 2) m=RVB ;; 0) m=RVC ;; esac
  echo "$m;$a;Rele $a" >> "$site"
  loads+=(--load "$a:$(( 30 + (a * 37) % 140 ))")
done

"$build/tools/relay-sim/relay-sim" rtu --link "$here/bus" --site "$site" "${loads[@]}" --quiet \
  > "$here/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$here/bus" ] && break; sleep 0.05; done

# Default settings with the bus at the simulator (the site file gives the addresses).
"$(dirname "$0")/../scripts/sim_config.sh" "$build" "$here/programa" "$here/bus"

cd "$here/programa"
"$build/app/Calvetra" --headless --seconds "$seconds" > "$here/out.txt" 2> "$here/err.txt" &
prog_pid=$!
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$prog_pid/stat"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$prog_pid/status"; }
# The start: once the first cycle is done.
until grep -aq "^ciclo 1 " "$here/out.txt" 2>/dev/null; do
  kill -0 "$prog_pid" 2>/dev/null || { echo "the program ended before its first cycle:"; cat "$here/err.txt"; exit 1; }
  sleep 0.5
done
t0=$(date +%s.%N); c0=$(ticks); rss0=$(rss)
samples="$here/rss"
while kill -0 "$prog_pid" 2>/dev/null; do
  now=$(date +%s.%N)
  if awk -v n="$now" -v t="$t0" -v s="$seconds" 'BEGIN { exit !(n - t < s - 15) }'; then
    rss >> "$samples"; t1=$now; c1=$(ticks); rss1=$(rss)
    sleep 5
  else
    break
  fi
done
wait "$prog_pid" || true
prog_pid=""

awk -v c0="$c0" -v c1="$c1" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v r0="$rss0" -v r1="$rss1" 'BEGIN {
  printf "cpu: %.2f %% of one core over %.0f s\n", 100 * (c1 - c0) / hz / (t1 - t0), t1 - t0
  printf "rss: %.1f MB after the first cycle, %.1f MB at the end\n", r0 / 1024, r1 / 1024 }'
sort -n "$samples" | awk '{ v[NR] = $1 } END { printf "rss samples: %d, min %.1f MB, max %.1f MB\n", NR, v[1]/1024, v[NR]/1024 }'
echo "cycles: $(grep -ac '^ciclo' "$here/out.txt")"

bad=0; foreign=0
for a in $(seq 1 32); do
  case $(( a % 3 )) in 1) m=RVA ;; 2) m=RVB ;; 0) m=RVC ;; esac
  f="$here/Log/LogAddress_$a.$m"
  n=0; b=0; o=0
  if [ -f "$f" ]; then
    n=$(grep -c '' "$f" || true)
    b=$(grep -cvE '^A[0-9]+ *,R[0-9]+ *,V-?[0-9]+ *,T-?[0-9]+\.[0-9]+ *$' "$f" || true)
    o=$(grep -E '^A[0-9]+ ' "$f" | grep -cvE "^A$a " || true)
  fi
  printf "%-8s %s: %6d records, %d malformed, %d of another address\n" "Rele $a" "$m" "$n" "$b" "$o"
  bad=$(( bad + b )); foreign=$(( foreign + o ))
done
echo "malformed records: $bad; records of another address: $foreign"
