#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two Modbus RTU slaves, units 3 and 5, on one serial line, served by pymodbus
(a second implementation independent of ours). Prints READY when serving.

Unit u starts with holding register a = 1000 u + a, input register a =
2000 u + a, coil a = (a even), discrete input a = (a divisible by 3), for
addresses 0..199.

    pymodbus_peer.py DEVICE
"""
import asyncio
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

SIZE = 200


def slave(unit):
    return ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [1000 * unit + a for a in range(SIZE)]),
        ir=ModbusSequentialDataBlock(0, [2000 * unit + a for a in range(SIZE)]),
        co=ModbusSequentialDataBlock(0, [a % 2 == 0 for a in range(SIZE)]),
        di=ModbusSequentialDataBlock(0, [a % 3 == 0 for a in range(SIZE)]),
        zero_mode=True)


async def main(device):
    # Exception replies are part of the tests, not errors worth a log line.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    context = ModbusServerContext(slaves={3: slave(3), 5: slave(5)}, single=False)
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=device, baudrate=115200,
        bytesize=8, parity="N", stopbits=1, ignore_missing_slaves=True, defer_start=True)
    await server.start()
    print("READY", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
