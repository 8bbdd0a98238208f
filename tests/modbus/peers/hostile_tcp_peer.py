#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A hostile Modbus TCP peer: a gateway whose replies do not answer the request.

    hostile_tcp_peer.py [MODE]    listens on 127.0.0.1 and prints PORT <n>

Answers reads of holding registers (function 3) and single-register writes
(function 6) of any unit. Every register holds 31337. A request whose starting
address is 1000 + k is answered in mode MODES[k]; any other request in MODE
(default "good"). Connections are served one after another, each until the
client closes it.

Modes:
  good         a correct reply
  transaction  the transaction id of another request
  protocol     protocol id 1
  unit         another unit id
  function     function 4 in answer to 3 (3 in answer to 6)
  count        byte count 20 for the registers asked (the data of all of them)
  length       MBAP length field 3
  split        a correct reply in two segments: the 7-byte header, then the
               rest 100 ms later
  bytes        a correct reply one byte at a time, 10 ms apart
"""
import socket
import struct
import sys
import time

MODES = ["good", "transaction", "protocol", "unit", "function", "count", "length", "split", "bytes"]
VALUE = 31337


def receive(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def reply(request, mode):
    tid, _, _, unit, function = struct.unpack(">HHHBB", request[:8])
    address, second = struct.unpack(">HH", request[8:12])
    if function == 3:
        count = second
        pdu = struct.pack(">BB", 3, 2 * count) + struct.pack(">H", VALUE) * count
        if mode == "count":
            pdu = struct.pack(">BB", 3, 20) + pdu[2:]
        elif mode == "function":
            pdu = bytes([4]) + pdu[1:]
    else:
        pdu = request[7:12]   # the echo of a write
        if mode == "function":
            pdu = bytes([3]) + pdu[1:]
    length = 1 + len(pdu)
    if mode == "length":
        length = 3
    protocol = 1 if mode == "protocol" else 0
    if mode == "transaction":
        tid = (tid + 1) & 0xFFFF
    if mode == "unit":
        unit = (unit + 1) & 0xFF
    return struct.pack(">HHHB", tid, protocol, length, unit) + pdu, address


def serve(conn, default):
    while True:
        header = receive(conn, 7)
        if header is None:
            return
        rest = receive(conn, struct.unpack(">H", header[4:6])[0] - 1)
        if rest is None:
            return
        request = header + rest
        address = struct.unpack(">H", request[8:10])[0]
        mode = MODES[address - 1000] if 1000 <= address < 1000 + len(MODES) else default
        frame, _ = reply(request, mode)
        if mode == "split":
            conn.sendall(frame[:7])
            time.sleep(0.1)
            conn.sendall(frame[7:])
        elif mode == "bytes":
            for b in frame:
                conn.sendall(bytes([b]))
                time.sleep(0.01)
        else:
            conn.sendall(frame)


def main():
    default = sys.argv[1] if len(sys.argv) > 1 else "good"
    if default not in MODES:
        print(f"unknown mode {default}", file=sys.stderr)
        return 2
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(f"PORT {server.getsockname()[1]}", flush=True)
    while True:
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with conn:
            try:
                serve(conn, default)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
