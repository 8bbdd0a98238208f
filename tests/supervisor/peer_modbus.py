#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An independent Modbus peer (pymodbus) for the supervisor's transport tests.

    peer_modbus.py rtu DEVICE LOG [OFFSET]
                                    serves units 1, 3, 5, 7 and 47 on a serial
                                    device (57600 8N1); prints READY when open
    peer_modbus.py tcp LOG [OFFSET] serves the same units on 127.0.0.1 (a
                                    transparent gateway to them); prints
                                    PORT <n> when listening

Holding register r of unit u holds u * 1000 + r, except register 200 of every
unit, which holds 65535. With OFFSET, units 3 and 5 also show who they are, as
a relay does, at its table numbers + OFFSET: the address register (49) holds
the unit, the firmware word (142) 1536 and the option fields (50, 52 to 55) 0. Every register access is appended to LOG as
"R <unit> <address> <count>" or "W <unit> <address> <value>...". Other unit ids
get no answer at all.
"""
import asyncio
import logging
import socket
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server.async_io import (StartAsyncSerialServer,
                                      StartAsyncTcpServer)

UNITS = (1, 3, 5, 7, 47)
SIZE = 300


RELAY_UNITS = (3, 5)
ADDRESS_REGISTER, FIRMWARE_REGISTER, OPTION_REGISTERS = 49, 142, (50, 52, 53, 54, 55)


class LoggedBlock(ModbusSequentialDataBlock):
    def __init__(self, unit, log, offset=None):
        values = [(unit * 1000 + r) & 0xFFFF for r in range(SIZE)]
        values[200] = 65535
        if offset is not None and unit in RELAY_UNITS:
            values[ADDRESS_REGISTER + offset] = unit
            values[FIRMWARE_REGISTER + offset] = 1536
            for r in OPTION_REGISTERS:
                values[r + offset] = 0
        super().__init__(0, values)
        self.unit = unit
        self.log = log

    def getValues(self, address, count=1):
        self.log.write(f"R {self.unit} {address} {count}\n")
        self.log.flush()
        return super().getValues(address, count)

    def setValues(self, address, values):
        if not isinstance(values, list):
            values = [values]
        self.log.write(f"W {self.unit} {address} {' '.join(str(v) for v in values)}\n")
        self.log.flush()
        super().setValues(address, values)


def context(log, offset=None):
    slaves = {u: ModbusSlaveContext(hr=LoggedBlock(u, log, offset), zero_mode=True) for u in UNITS}
    return ModbusServerContext(slaves=slaves, single=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


async def serve_rtu(device, log, offset=None):
    server = await StartAsyncSerialServer(
        context=context(log, offset), framer=ModbusRtuFramer, port=device, baudrate=57600,
        bytesize=8, parity="N", stopbits=1, ignore_missing_slaves=True, defer_start=True)
    await server.start()
    print("READY", flush=True)
    await server.serve_forever()


async def serve_tcp(log, offset=None):
    port = free_port()
    server = await StartAsyncTcpServer(
        context=context(log, offset), framer=ModbusSocketFramer, address=("127.0.0.1", port),
        ignore_missing_slaves=True, defer_start=True)
    task = asyncio.create_task(server.serve_forever())
    for _ in range(200):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.1):
                break
        except OSError:
            await asyncio.sleep(0.02)
    print(f"PORT {port}", flush=True)
    await task


def main():
    logging.disable(logging.CRITICAL)
    if len(sys.argv) in (4, 5) and sys.argv[1] == "rtu":
        offset = int(sys.argv[4]) if len(sys.argv) == 5 else None
        with open(sys.argv[3], "a", encoding="ascii") as log:
            asyncio.run(serve_rtu(sys.argv[2], log, offset))
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "tcp":
        offset = int(sys.argv[3]) if len(sys.argv) == 4 else None
        with open(sys.argv[2], "a", encoding="ascii") as log:
            asyncio.run(serve_tcp(log, offset))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
