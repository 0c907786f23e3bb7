/* A Modbus slave on libmodbus for the transport tests.
 *
 *   kalvero_modbus_slave tcp [slave-id [port]]
 *       listens on 127.0.0.1 on the port (an ephemeral one when 0 or none) and prints "PORT <n>"
 *   kalvero_modbus_slave rtu <device> [baud parity data-bits stop-bits [slave-id]]
 *       serves the serial device (defaults 9600 N 8 1, slave 1) and prints "READY"
 *
 * Holding and input registers start as SlavePattern.h gives them; writes stay. Requests beyond
 * the registers get libmodbus's exception replies. Runs until killed. */
#include <errno.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SlavePattern.h"

static modbus_mapping_t* make_mapping(void)
{
    modbus_mapping_t* m = modbus_mapping_new(0, 0, SlaveHoldingCount, SlaveInputCount);
    if (!m)
        return NULL;
    for (int i = 0; i < SlaveHoldingCount; ++i)
        m->tab_registers[i] = SlaveHolding(i);
    for (int i = 0; i < SlaveInputCount; ++i)
        m->tab_input_registers[i] = SlaveInput(i);
    return m;
}

static int serve_tcp(int slave, int port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t* map = make_mapping();
    if (!ctx || !map)
        return 1;
    modbus_set_slave(ctx, slave);
    int server = modbus_tcp_listen(ctx, 8);
    if (server < 0) {
        fprintf(stderr, "listen: %s\n", modbus_strerror(errno));
        return 1;
    }
    struct sockaddr_in a;
    socklen_t len = sizeof a;
    getsockname(server, (struct sockaddr*)&a, &len);
    printf("PORT %d\n", ntohs(a.sin_port));
    fflush(stdout);

    fd_set all;
    FD_ZERO(&all);
    FD_SET(server, &all);
    int fdmax = server;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        fd_set rd = all;
        if (select(fdmax + 1, &rd, NULL, NULL, NULL) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        for (int fd = 0; fd <= fdmax; ++fd) {
            if (!FD_ISSET(fd, &rd))
                continue;
            if (fd == server) {
                int c = accept(server, NULL, NULL);
                if (c >= 0) {
                    FD_SET(c, &all);
                    if (c > fdmax)
                        fdmax = c;
                }
                continue;
            }
            modbus_set_socket(ctx, fd);
            int rc = modbus_receive(ctx, query);
            if (rc > 0) {
                modbus_reply(ctx, query, rc, map);
            } else if (rc < 0) {
                close(fd);
                FD_CLR(fd, &all);
            }
        }
    }
}

static int serve_rtu(const char* dev, int baud, char parity, int bits, int stop, int slave)
{
    modbus_t* ctx = modbus_new_rtu(dev, baud, parity, bits, stop);
    modbus_mapping_t* map = make_mapping();
    if (!ctx || !map)
        return 1;
    modbus_set_slave(ctx, slave);
    if (modbus_connect(ctx) < 0) {
        fprintf(stderr, "connect %s: %s\n", dev, modbus_strerror(errno));
        return 1;
    }
    printf("READY\n");
    fflush(stdout);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        int rc = modbus_receive(ctx, query);
        if (rc > 0)
            modbus_reply(ctx, query, rc, map);
        else if (rc < 0)
            modbus_flush(ctx); /* a damaged or foreign frame: start clean */
    }
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "tcp") == 0)
        return serve_tcp(argc >= 3 ? atoi(argv[2]) : 1, argc >= 4 ? atoi(argv[3]) : 0);
    if (argc >= 3 && strcmp(argv[1], "rtu") == 0) {
        int baud = argc >= 4 ? atoi(argv[3]) : 9600;
        char parity = argc >= 5 ? argv[4][0] : 'N';
        int bits = argc >= 6 ? atoi(argv[5]) : 8;
        int stop = argc >= 7 ? atoi(argv[6]) : 1;
        int slave = argc >= 8 ? atoi(argv[7]) : 1;
        return serve_rtu(argv[2], baud, parity, bits, stop, slave);
    }
    fprintf(stderr, "usage: %s tcp [slave [port]] | rtu <device> [baud parity bits stop [slave]]\n", argv[0]);
    return 2;
}
