#!/usr/bin/env bash
# Writes Conf/Config.Conf in the given directory for relays on a serial line:
# RS-485 at 57600 bps, no parity, the given port and relay addresses, current
# register numbering, the built-in values elsewhere (29 lines, as the program
# writes them).
#   scripts/sim_config.sh DIR PORT [RVA RVB RVC] [TIMEOUT]
set -euo pipefail
dir=$1 port=$2 rva=${3:-3} rvb=${4:-1} rvc=${5:-7} timeout=${6:-1.0}
mkdir -p "$dir/Conf"
printf '%s\n' "-> Serial" "$port" 57600 2 0 8 "$timeout" "$rva" "$rvb" "$rvc" "" \
  "-> Firebase" "xxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx" "XX:XX:XX:XX:XX:XX" "Nome do Projeto" 1 "" \
  "-> TCP IP" 127.0.0.1 502 1 "" \
  "-> Comunicacao" COM_RS485 600 60 10 10 0 > "$dir/Conf/Config.Conf"
