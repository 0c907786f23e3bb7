/* Register contents of the test slave at start, shared by the slave program and the tests
 * that read it. */
#ifndef KALVERO_TESTS_PEERS_SLAVEPATTERN_H
#define KALVERO_TESTS_PEERS_SLAVEPATTERN_H

#include <stdint.h>

enum {
    SlaveHoldingCount = 50000, /* holding registers 0..49999 */
    SlaveInputCount = 10000,   /* input registers 0..9999 */
};

static inline uint16_t SlaveHolding(int reg) { return (uint16_t)(reg * 7 + 3); }
static inline uint16_t SlaveInput(int reg) { return (uint16_t)(reg * 13 + 0x1000); }

#endif
