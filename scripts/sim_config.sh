#!/usr/bin/env bash
# Writes Conf/Config.Conf in the given directory for the simulated relays
# (29 lines, as the program writes them; built-in values elsewhere):
#   rtu      RS-485 at 57600 bps, no parity, on PORT (a serial device)
#   tcp      Modbus TCP to 127.0.0.1:PORT
#   firebase the local database at PORT, gateway AA:BB:CC:DD:EE:FF, device
#            address = the RVB's (the program needs FIREBASE_DATABASE_EMULATOR_HOST)
#   scripts/sim_config.sh DIR PORT [RVA RVB RVC] [TIMEOUT] [rtu|tcp|firebase]
set -euo pipefail
dir=$1 port=$2 rva=${3:-3} rvb=${4:-1} rvc=${5:-7} timeout=${6:-1.0} road=${7:-rtu}
serial=COM1 tcp=502 selector=COM_RS485 mac=XX:XX:XX:XX:XX:XX project="Nome do Projeto" faddr=1
case "$road" in
  rtu) serial=$port ;;
  tcp) tcp=$port selector=COM_TCP ;;
  firebase) selector=COM_Firebase mac=AA:BB:CC:DD:EE:FF project=calvetra-local faddr=$rvb ;;
  *) echo "sim_config.sh: the road is rtu, tcp or firebase, not '$road'" >&2; exit 2 ;;
esac
mkdir -p "$dir/Conf"
# Poll periods: RS-485 600 ms, Firebase 5 s, TCP 2 s.
printf '%s\n' "-> Serial" "$serial" 57600 2 0 8 "$timeout" "$rva" "$rvb" "$rvc" "" \
  "-> Firebase" "xxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx" "$mac" "$project" "$faddr" "" \
  "-> TCP IP" 127.0.0.1 "$tcp" 1 "" \
  "-> Comunicacao" "$selector" 600 5 2 10 0 > "$dir/Conf/Config.Conf"
