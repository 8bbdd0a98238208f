/* SPDX-License-Identifier: GPL-3.0-or-later
 * Measures how many single-register reads per second relay-sim answers on its
 * bus: relay_sim_rate DEVICE [UNIT [SECONDS]]. Prints reads/s and failures. */
#include <modbus/modbus.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DEVICE [UNIT [SECONDS]]\n", argv[0]);
        return 2;
    }
    const int unit = argc > 2 ? atoi(argv[2]) : 3;
    const double seconds = argc > 3 ? atof(argv[3]) : 5.0;
    modbus_t *ctx = modbus_new_rtu(argv[1], 57600, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    modbus_set_slave(ctx, unit);
    modbus_set_response_timeout(ctx, 0, 500000);
    long ok = 0, failed = 0;
    const double start = now();
    while (now() - start < seconds) {
        uint16_t v;
        /* Register 29 of the RVA at the current numbering: TEMP_S1. */
        if (modbus_read_registers(ctx, 29, 1, &v) == 1)
            ++ok;
        else
            ++failed;
    }
    const double took = now() - start;
    printf("%ld reads in %.2f s: %.0f reads/s, %ld failed\n", ok, took, ok / took, failed);
    modbus_close(ctx);
    modbus_free(ctx);
    return failed ? 1 : 0;
}
