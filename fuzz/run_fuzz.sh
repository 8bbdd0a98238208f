#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a share of the given total time.
# Exits non-zero on a crash, a sanitizer report, a leak or a hang.
#   fuzz/run_fuzz.sh BUILD_DIR SECONDS
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
total=$2
targets=(fuzz_modbus_replies fuzz_atualizacao fuzz_historico fuzz_texto_csv fuzz_resumo fuzz_firebase fuzz_site)

work=$(mktemp -d "${TMPDIR:-/tmp}/calvetra-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Seeds: a few real replies. Byte 0 = function index (1,2,3,4,5,6,15,16 -> 0..7)
# plus chunk bits, bytes 1-2 = quantity, then the reply bytes.
seed() { printf "$2" > "$work/seeds/$1"; }
mkdir -p "$work/seeds"
seed read1_rtu     '\x02\x00\x01\x03\x03\x02\x12\x34\xcc\xf3'
seed read1_tcp     '\x02\x00\x01\x00\x01\x00\x00\x00\x05\x01\x03\x02\x12\x34'
seed coils10_rtu   '\x00\x00\x0a\x03\x01\x02\xcd\x01\x55\x6c'
seed exc_rtu       '\x02\x00\x01\x03\x83\x02\x61\x31'
seed exc_tcp       '\x05\x00\x00\x00\x01\x00\x00\x00\x03\x01\x86\x02'
# TCP replies that answer another request (transaction 2) or lie in their length field.
seed tid_tcp       '\x02\x00\x01\x00\x02\x00\x00\x00\x05\x01\x03\x02\x7a\x69'
seed len3_tcp      '\x02\x00\x01\x00\x01\x00\x00\x00\x03\x01\x03\x02\x7a\x69'
seed len2_tcp      '\x02\x00\x01\x00\x01\x00\x00\x00\x02\x01\x03\x02\x7a\x69'
seed write6_rtu    '\x05\x00\x00\x05\x06\x00\x00\x05\x78\x8b\x3c'
# Good CRC, byte count not twice the quantity (4, then 0, for one register).
seed count4_rtu    '\x02\x00\x01\x03\x03\x04\x7a\x69\xc2\xcb'
seed count0_rtu    '\x02\x00\x01\x03\x03\x00\x7a\x69\x83\x0a'
# Update formats: byte 0 = 1 a manifest, 2 a version (an archive seed is a tar made below).
seed manifesto     '\x01{"app":"Rele_RVA","channel":"stable","version":"1.0.4","file":"a.tar","size":10,"signature":"'$(head -c 64 /dev/zero | base64 -w0)'"}'
seed versao        '\x021.0.10'
{ printf "\x00"; tar --format=ustar -cf - -C "$work" seeds/read1_rtu seeds/versao; } > "$work/seeds/pacote"
# Temperature log records (history reader).
seed log_rva       'A3  ,R29  ,V235  ,T1700000000.125    \nA3  ,R31  ,V1000 ,T1700000000.75     \n'
seed log_rvc       'A7  ,R105 ,V1253 ,T1700000000.5      \r\nA7  ,R100 ,V7'
# History summary file (the target seals it with a good checksum).
seed resumo      'CVRESUM2\x04\x03\x02\x01\x03\x00\x00\x00\x1d\x00\x00\x00'
# Firebase bodies: a status node, a data logger, a gateway node, a bare value.
seed fb_status     '{"Timestamp": 1765766400, "28": 471, "+28": 1, "29": 23.5, "30": 1e300, "31": "7"}'
seed fb_logger     '{"register: 28": {"r1": {"valor": 471, "data": 1765766400123}, "r2": {"valor": -1}}, "register: 028": {}}'
seed fb_gateway    '{"TimestampEsp": 1765766400, "status": {"address: 1": {"Timestamp": 5, "0": 0}}, "write": {"res": "pass"}}'
seed fb_numero     '65535'
# Site files: good lines among bad ones, CRLF, a UTF-8 name.
seed site          '# MODELO;ENDERECO;NOME\nRVB;2;Trafo 2\r\nrva ; 3 ; Sala S\xc3\xa3o\nRVX;4;x\nRVC;2;dup\nRVA;9\n'

share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
status=0
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  if [ ! -x "$exe" ]; then
    echo "run_fuzz: $exe is missing (build with -DCALVETRA_FUZZ=ON)" >&2
    exit 2
  fi
  corpus="$work/corpus-$t"
  mkdir -p "$corpus" "$work/artifacts-$t"
  echo "run_fuzz: $t for ${share}s"
  # Qt 5.15's JSON classes leave a small block per nested object read (the
  # leak stacks hold no frame of ours): leaks are not checked for this target.
  leaks=1
  [ "$t" = fuzz_firebase ] && leaks=0
  if ! ASAN_OPTIONS="detect_leaks=$leaks" "$exe" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts-$t/" "$corpus" "$work/seeds" > "$work/$t.log" 2>&1; then
    status=1
    echo "run_fuzz: $t FAILED" >&2
    tail -n 60 "$work/$t.log" >&2
    for a in "$work/artifacts-$t"/*; do
      [ -e "$a" ] && { echo "input ($a):" >&2; od -An -tx1 "$a" | head -n 20 >&2; }
    done
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$work/$t.log" | tail -n 2 || true
    echo "run_fuzz: $t clean"
  fi
done
exit $status
