// The engine's checksum of stored bytes: the journal's header, region headers and frames, the
// record counts beside the file header, the position file. Part of those formats: never change it.
#pragma once

#include <cstdint>

// The checksum of `n` bytes, seeded: two running 32-bit sums over little-endian words (the last
// bytes one by one). Chained by passing one checksum as the seed of the next.
uint32_t checksum32(const uint8_t* bytes, int n, uint32_t seed);
