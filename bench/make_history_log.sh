#!/bin/sh
# Writes a temperature log as the poll worker writes it, for history_bench:
#   bench/make_history_log.sh OUTFILE [RECORDS] [DAYS] [MODEL]
# Defaults: 10 million RVA records over 30 days (about 380 MB), relay address 3.
# Each poll cycle writes one record per sensor with the cycle's time stamp.
# For a year's log (over 100 million records) the benchmark build's
# make_history_log writes the same layout, with the same arguments, far faster.
set -eu
out=${1:?usage: make_history_log.sh OUTFILE [RECORDS] [DAYS] [MODEL]}
records=${2:-10000000}
days=${3:-30}
model=${4:-RVA}
exec python3 - "$out" "$records" "$days" "$model" <<'PY'
import random, sys
out, records, days, model = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
regs, addr, offset = {"RVA": (range(29, 32), 3, 0), "RVB": (range(29, 33), 5, 0),
                      "RVC": (range(100, 109), 7, 1000)}[model]
regs = list(regs)
cycles = -(-records // len(regs))
period = days * 86400.0 / cycles
t0 = 1764547200.0   # 2025-12-01 00:00 UTC
rnd = random.Random(14)
temp = [offset + 400 + 30 * i for i in range(len(regs))]
written = 0
with open(out, "w", buffering=1 << 22) as f:
    lines = []
    for c in range(cycles):
        # The cycle's time stamp, with the jitter of a real poll loop.
        t = t0 + c * period + rnd.random() * 0.01
        ts = repr(t)
        if "." not in ts:
            ts += ".0"
        for i, r in enumerate(regs):
            if written == records:
                break
            temp[i] = min(offset + 1500, max(offset + 150, temp[i] + rnd.randint(-3, 3)))
            lines.append("A%-3d,R%-4d,V%-5d,T%-18s\n" % (addr, r, temp[i], ts))
            written += 1
        if len(lines) > 100000:
            f.write("".join(lines))
            lines.clear()
    f.write("".join(lines))
PY
