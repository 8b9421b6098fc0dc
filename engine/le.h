// Little-endian reads and writes of the file's 16-, 32- and 64-bit numbers. Every multi-byte number in a
// catalogue file goes through these.
#pragma once

#include <cstdint>

// Assembling from single bytes needs no alignment of `p` and gives the same result on any host;
// bytes FE FF give 0xFFFE, returned as -2.
inline int16_t le_get16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t le_get32(const uint8_t* p) {
    // Widened to unsigned before the shift: as an int, a top byte of 0x80 or more would overflow
    // at << 24.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void le_put16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
inline void le_put32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
inline void le_put64(uint8_t* p, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    // Low half first keeps all eight bytes little-endian: 0x100000002 becomes 02 00 00 00 01 00 00
    // 00.
    le_put32(p, static_cast<int32_t>(static_cast<uint32_t>(u)));
    le_put32(p + 4, static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}
