#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak benchmark (not a test): the headless program polls the three simulated
# relays for a long run while relay-sim cycles through every fault kind and the
# line is lost twice (relay-sim killed with SIGKILL and started again on the
# same link). Prints temperature records stored against temperature reads
# answered, the link recoveries and how long each took, the longest time any
# relay's values were shown as live while older than the staleness limit, and
# the program's resident memory at start and end.
#   bench/soak_bench.py BUILD_DIR [MINUTES]
import os, re, signal, subprocess, sys, tempfile, threading, time

build = os.path.abspath(sys.argv[1])
minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
total = minutes * 60.0
here = tempfile.mkdtemp(prefix="calvetra-soak-")
bus, ctl, work = f"{here}/bus", f"{here}/relays.ctl", f"{here}/programa"
sim_exe = f"{build}/tools/relay-sim/relay-sim"
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
period, limit = 0.6, 10.0   # default poll period; values older than max(3 periods, 10 s) are stale

def control(text):
    with open(ctl, "w") as f:
        f.write(text + "\n" if text else "")

def start_sim():
    p = subprocess.Popen([sim_exe, "rtu", "--link", bus, "--control", ctl, "--quiet"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(bus):
            break
        time.sleep(0.05)
    return p

def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1

control("")
sim = start_sim()
subprocess.run([f"{top}/scripts/sim_config.sh", build, work, bus, "3", "1", "7", "0.2"], check=True)
prog = subprocess.Popen(["stdbuf", "-oL", "-eL", f"{build}/app/Calvetra", "--headless"], cwd=work,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")

lock = threading.Lock()
last_good = {}            # model -> wall time of its latest good read
answered = {"RVA": 0, "RVB": 0, "RVC": 0}
live_while_stale = [0.0, ""]   # longest age of values shown as live, and when
max_live_age = [0.0]
messages = []
kills = []
first_read_after = []     # (time the line came back, time of the first good read after it)
read_re = re.compile(r"Read \[\d+\] R\d+ .*Read (RVA|RVB|RVC) - (Temp\. Sensor)?")
summary_re = re.compile(r"\| (RVA|RVB|RVC) tx=\d+ rx=\d+ err=\d+ T=[^|]*")

def read_out():
    for line in prog.stdout:
        now = time.time()
        m = read_re.search(line)
        with lock:
            if m:
                last_good[m.group(1)] = now
                if m.group(2):
                    answered[m.group(1)] += 1
                if first_read_after and first_read_after[-1][1] is None:
                    first_read_after[-1][1] = now
            elif line.startswith("ciclo"):
                for s in summary_re.finditer(line):
                    model = s.group(1)
                    if "VELHO" in s.group(0) or model not in last_good:
                        continue
                    age = now - last_good[model]
                    if age > max_live_age[0]:
                        max_live_age[0] = age
                    if age > limit and age > live_while_stale[0]:
                        live_while_stale[0], live_while_stale[1] = age, model

def read_err():
    for line in prog.stderr:
        with lock:
            messages.append((time.time(), line.rstrip()))

threads = [threading.Thread(target=read_out, daemon=True), threading.Thread(target=read_err, daemon=True)]
for t in threads:
    t.start()

t0 = time.time()
time.sleep(10)
rss_start = rss_kib(prog.pid)
faults = ["fault all:silence=30", "fault all:exception=30", "fault all:crc=30", "fault all:short=30",
          "fault all:delay=300@30", "fault rvb:fail=2", "fault rva:silence=100"]
phase = max(20.0, (total - 60.0) / (2 * len(faults)))
losses = [t0 + total / 3, t0 + 2 * total / 3]
down = 15.0
k = 0
print(f"soak: {minutes:g} min, fault phases of {phase:.0f} s (fault, then as long clean), "
      f"two link losses of {down:.0f} s", flush=True)
while time.time() - t0 < total:
    if losses and time.time() >= losses[0]:
        losses.pop(0)
        sim.kill()
        sim.wait()
        kills.append((time.time(), "killed"))
        time.sleep(down)
        sim = start_sim()
        kills.append((time.time(), "started again"))
        with lock:
            first_read_after.append([time.time(), None])
        continue
    control(faults[(k // 2) % len(faults)] if k % 2 == 0 else "")
    end = time.time() + phase
    while time.time() < end and time.time() - t0 < total and not (losses and time.time() >= losses[0]):
        time.sleep(0.5)
    k += 1
control("")
time.sleep(5)
rss_end = rss_kib(prog.pid)
prog.send_signal(signal.SIGTERM)
prog.wait(timeout=60)
for t in threads:
    t.join(timeout=5)
sim.kill()
sim.wait()

records = {}
for model in answered:
    addr = {"RVA": 3, "RVB": 1, "RVC": 7}[model]
    path = f"{here}/Log/LogAddress_{addr}.{model}"
    n, bad = 0, 0
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        else:
            bad += 1
        rec = re.compile(rb"^A\d+ *,R\d+ *,V\d+ *,T\d+\.\d+ *$")
        for line in lines:
            n += 1
            if not rec.match(line):
                bad += 1
    records[model] = (n, bad)

print(f"exit code {prog.returncode}")
for model in answered:
    n, bad = records[model]
    print(f"{model}: temperature reads answered {answered[model]}, records stored {n}, malformed lines {bad}")
restored = [m for m in messages if "Ligação restabelecida" in m[1]]
lost = [m for m in messages if "Ligação perdida" in m[1]]
print(f"link losses announced {len(lost)}, recoveries {len(restored)}:")
for when, text in sorted(lost + restored):
    print(f"  at {when - t0:7.1f} s: " + text.split("Calvetra: ", 1)[-1])
for when, what in kills:
    print(f"  at {when - t0:7.1f} s: relay-sim {what}")
for back, first in first_read_after:
    print(f"  line back -> first good read: {first - back:.2f} s" if first else "  line back -> no read!")
print(f"status messages on stderr in all: {len(messages)}")
print(f"longest age of values shown as live: {max_live_age[0]:.1f} s (limit {limit:.0f} s; "
      f"shown live while stale: {live_while_stale[0]:.1f} s {live_while_stale[1]})")
print(f"RSS: {rss_start} KiB at 10 s, {rss_end} KiB at the end")
subprocess.run(["rm", "-rf", here])
