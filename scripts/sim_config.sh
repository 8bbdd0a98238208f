#!/usr/bin/env bash
# Writes Conf/Config.Conf in the given directory for relays on a serial line,
# through the program itself (so the file always has the layout it reads):
# RS-485 at 57600 bps, no parity, the given port and relay addresses, current
# register numbering, the built-in values elsewhere.
#   scripts/sim_config.sh BUILD_DIR DIR PORT [RVA RVB RVC] [TIMEOUT]
set -euo pipefail
build=$(cd "$1" && pwd)
dir=$2 port=$3 rva=${4:-3} rvb=${5:-1} rvc=${6:-7} timeout=${7:-1.0}
mkdir -p "$dir"
cd "$dir"
"$build/app/Calvetra" --configure-serial "$port" --addresses "$rva,$rvb,$rvc" --timeout "$timeout"
