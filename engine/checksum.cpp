/*
 * Condenses bytes into 32 bits; b sums the successive values of a, so word order counts.
 */
#include "engine/checksum.h"

uint32_t checksum32(const uint8_t* bytes, int n, uint32_t seed) {
    uint32_t a = seed ^ 0x6A09E667u;
    uint32_t b = seed;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Shifts give the same word whatever the host's byte order.
        a += static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
             static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
        b += a;
    }
    // With n = 7, bytes 4 to 6 are added here.
    for (; i < n; ++i) {
        a += bytes[i];
        b += a;
    }
    return a ^ (b * 0x9E3779B1u) ^ (b >> 15);
}
