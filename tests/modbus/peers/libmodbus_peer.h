/* SPDX-License-Identifier: GPL-3.0-or-later
 * A Modbus server built on libmodbus, an implementation independent of ours,
 * for the client's tests and benchmark. It serves known values from address 0
 * and misbehaves on purpose at a few special addresses (for every function
 * code, the address field of the request decides).
 */
#ifndef CALVETRA_LIBMODBUS_PEER_H
#define CALVETRA_LIBMODBUS_PEER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PEER_TABLE_SIZE = 10000,      /* entries in each of the four tables, from address 0 */
    PEER_EXCEPTION_BASE = 9000,   /* 9001..9004: exception reply with code address - 9000 */
    PEER_SILENT = 9010,           /* no reply at all */
    PEER_FLIP_LAST = 9020,        /* normal reply with its last byte flipped (RTU: CRC high byte) */
    PEER_CUT_TWO = 9030,          /* normal reply without its last two bytes */
    PEER_CUT_TO_EIGHT = 9031,     /* only the first eight bytes of the normal reply */
    PEER_TRANSACTION = 9040,      /* holding register 9040 reads the request's TCP transaction id */
    PEER_HANG_UP = 9050,          /* TCP: close the connection instead of answering */
    PEER_EXCEPTION_HIGH = 9060,   /* 9065..9071: exception reply with code address - 9060 (5..11) */
};

/* The values the tables start with. High and low bytes differ, so that a
 * swapped byte order shows. */
static inline uint16_t peer_holding_value(int address) { return (uint16_t)(0x1234 + 7 * address); }
static inline uint16_t peer_input_value(int address) { return (uint16_t)(0xA0B0 + 3 * address); }
static inline int peer_coil_value(int address) { return address % 3 == 0; }
static inline int peer_discrete_value(int address) { return address % 5 == 1 || address % 7 == 0; }

/* Serves Modbus TCP on 127.0.0.1 (port 0: any free port), one connection after
 * another, until killed. ready(port) is called once listening. Returns non-zero
 * on a set-up failure. */
int peer_serve_tcp(int port, void (*ready)(int port));

/* Serves Modbus RTU as `slave` on a serial device until killed or the device
 * goes away. ready(0) is called once the device is open. */
int peer_serve_rtu(const char *device, int slave, void (*ready)(int port));

#ifdef __cplusplus
}
#endif

#endif
