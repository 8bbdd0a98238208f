/* SPDX-License-Identifier: GPL-3.0-or-later
 * libmodbus_peer tcp            -> prints "PORT <n>" when listening on 127.0.0.1
 * libmodbus_peer rtu DEV SLAVE  -> prints "READY" when DEV is open
 */
#include "libmodbus_peer.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static modbus_mapping_t *new_mapping(void)
{
    /* Each of the four tables holds PEER_TABLE_SIZE entries from address 0, filled with the shared
       start values so the tests can predict every read. */
    modbus_mapping_t *m = modbus_mapping_new(PEER_TABLE_SIZE, PEER_TABLE_SIZE, PEER_TABLE_SIZE,
                                             PEER_TABLE_SIZE);
    if (!m)
        return NULL;
    for (int a = 0; a < PEER_TABLE_SIZE; ++a) {
        m->tab_registers[a] = peer_holding_value(a);
        m->tab_input_registers[a] = peer_input_value(a);
        m->tab_bits[a] = (uint8_t)peer_coil_value(a);
        m->tab_input_bits[a] = (uint8_t)peer_discrete_value(a);
    }
    return m;
}

static int write_all(int fd, const uint8_t *p, int n)
{
    while (n > 0) {
        /* A short write advances p and loops. EINTR retries, and any other error or a zero-byte
           write gives -1. */
        ssize_t w = write(fd, p, (size_t)n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= (int)w;
    }
    return 0;
}

/* libmodbus builds the normal reply into a socket pair (its TCP backend uses
 * send()); we pass it on altered: the last byte flipped, `drop` bytes left off
 * its end, at most `keep` bytes (keep < 0: no limit). */
static void reply_altered(modbus_t *ctx, const uint8_t *query, int length, modbus_mapping_t *m,
                          int flip_last, int drop, int keep)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    /* modbus_reply writes into fds[1] in place of the client socket. The real socket is put back
       before the altered bytes are sent on it. */
    const int real = modbus_get_socket(ctx);
    modbus_set_socket(ctx, fds[1]);
    modbus_reply(ctx, query, length, m);
    modbus_set_socket(ctx, real);
    uint8_t reply[MODBUS_MAX_ADU_LENGTH];
    /* One read of at most MODBUS_MAX_ADU_LENGTH bytes is taken as the whole reply. */
    ssize_t n = read(fds[0], reply, sizeof reply);
    close(fds[0]);
    close(fds[1]);
    if (n <= 0)
        return;
    if (flip_last)
        reply[n - 1] ^= 0x01;
    /* For a 12-byte reply, drop 2 leaves 10 bytes and keep 8 leaves 8; drop larger than the reply
       leaves nothing. */
    n = n > drop ? n - drop : 0;
    if (keep >= 0 && keep < n)
        n = keep;
    write_all(real, reply, (int)n);
}

/* Answers one request; returns 0 when the connection is to be dropped. */
static int answer(modbus_t *ctx, const uint8_t *query, int length, modbus_mapping_t *m)
{
    /* The address sits just after the function code, big-endian. An RTU query 01 03 23 29 has
       offset 1, so the address is 0x2329 = 9001, which gets exception code 1. */
    const int offset = modbus_get_header_length(ctx);
    const int address = (query[offset + 1] << 8) | query[offset + 2];
    if (address > PEER_EXCEPTION_BASE && address <= PEER_EXCEPTION_BASE + 4) {
        modbus_reply_exception(ctx, query, (unsigned)(address - PEER_EXCEPTION_BASE));
        return 1;
    }
    /* 9065..9071 give codes 5..11; 9061..9064 fall through and are served normally. */
    if (address >= PEER_EXCEPTION_HIGH + 5 && address <= PEER_EXCEPTION_HIGH + 11) {
        modbus_reply_exception(ctx, query, (unsigned)(address - PEER_EXCEPTION_HIGH));
        return 1;
    }
    switch (address) {
    /* Nothing is sent, but the connection stays open, so the client must time out. */
    case PEER_SILENT:
        return 1;
    case PEER_HANG_UP:
        return 0;
    case PEER_FLIP_LAST:
        reply_altered(ctx, query, length, m, 1, 0, -1);
        return 1;
    case PEER_CUT_TWO:
        reply_altered(ctx, query, length, m, 0, 2, -1);
        return 1;
    case PEER_CUT_TO_EIGHT:
        reply_altered(ctx, query, length, m, 0, 0, 8);
        return 1;
    case PEER_TRANSACTION:
        /* On TCP, query[0..1] is the MBAP transaction id. It is stored before modbus_reply, so
           reading register 9040 returns the id of that same request. */
        m->tab_registers[PEER_TRANSACTION] = (uint16_t)((query[0] << 8) | query[1]);
        break;
    default:
        break;
    }
    modbus_reply(ctx, query, length, m);
    return 1;
}

int peer_serve_tcp(int port, void (*ready)(int port))
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t *m = new_mapping();
    if (!ctx || !m)
        return 1;
    /* A backlog of 1 is enough because connections are served one after another. */
    int server = modbus_tcp_listen(ctx, 1);
    if (server < 0)
        return 1;
    struct sockaddr_in bound;
    socklen_t len = sizeof bound;
    if (getsockname(server, (struct sockaddr *)&bound, &len) != 0)
        return 1;
    ready(ntohs(bound.sin_port));
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        if (modbus_tcp_accept(ctx, &server) < 0)
            return 1;
        int rc;
        /* A result of 0 is a request libmodbus chose to ignore, and the loop just waits for the
           next one. -1 (client gone or error) or a hang-up ends this connection. */
        while ((rc = modbus_receive(ctx, query)) != -1)
            if (rc > 0 && !answer(ctx, query, rc, m))
                break;
        modbus_close(ctx); /* the client went away or is dropped: wait for the next one */
    }
}

int peer_serve_rtu(const char *device, int slave, void (*ready)(int port))
{
    /* 115200 baud, no parity, 8 data bits, 1 stop bit. */
    modbus_t *ctx = modbus_new_rtu(device, 115200, 'N', 8, 1);
    modbus_mapping_t *m = new_mapping();
    if (!ctx || !m || modbus_set_slave(ctx, slave) != 0 || modbus_connect(ctx) != 0)
        return 1;
    ready(0);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const int rc = modbus_receive(ctx, query);
        /* answer's result is ignored because an RTU line has no connection to drop. */
        if (rc > 0)
            (void)answer(ctx, query, rc, m);
        else if (rc < 0 && (errno == EBADF || errno == EIO))
            return 1; /* the line is gone */
        /* rc == 0: a request for another slave; a bad frame: libmodbus has flushed it */
    }
}

#ifndef LIBMODBUS_PEER_NO_MAIN
static void print_ready(int port)
{
    /* The port is 0 only for RTU; a TCP peer always reports a real port, since it came from
       getsockname. */
    if (port > 0)
        printf("PORT %d\n", port);
    else
        printf("READY\n");
    fflush(stdout);
}

int main(int argc, char **argv)
{
    /* A missing or unknown mode prints the usage and exits with 2. Set-up failures in the serve
       functions exit with 1. */
    if (argc >= 2 && strcmp(argv[1], "tcp") == 0)
        return peer_serve_tcp(0, print_ready);
    if (argc >= 4 && strcmp(argv[1], "rtu") == 0)
        return peer_serve_rtu(argv[2], atoi(argv[3]), print_ready);
    fprintf(stderr, "usage: %s tcp | rtu DEVICE SLAVE\n", argv[0]);
    return 2;
}
#endif
