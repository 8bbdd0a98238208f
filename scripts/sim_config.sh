#!/usr/bin/env bash
# Writes Conf/Config.Conf in the given directory for the simulated relays,
# through the program itself (so the file always has the layout it reads):
#   rtu      RS-485 at 57600 bps, no parity, on PORT (a serial device)
#   tcp      Modbus TCP to 127.0.0.1:PORT, the gateway's image of registers 0..99
#   gateway  Modbus TCP to 127.0.0.1:PORT, a transparent gateway (unit id =
#            relay address; Conf/Gateway.Conf says so)
#   firebase the local database, gateway AA:BB:CC:DD:EE:FF, device address =
#            the RVB's (the program then needs FIREBASE_DATABASE_EMULATOR_HOST)
# with the given relay addresses and current register numbering; the built-in
# values elsewhere.
#   scripts/sim_config.sh BUILD_DIR DIR PORT [RVA RVB RVC] [TIMEOUT] [rtu|tcp|gateway|firebase]
set -euo pipefail
build=$(cd "$1" && pwd)
dir=$2 port=$3 rva=${4:-3} rvb=${5:-1} rvc=${6:-7} timeout=${7:-1.0} road=${8:-rtu}
mkdir -p "$dir"
cd "$dir"
"$build/app/Calvetra" --configure-serial "$port" --addresses "$rva,$rvb,$rvc" --timeout "$timeout" --road "$road"
