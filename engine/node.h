// Layout of one tree node (IndexNode) and of the entries packed in it (IndexEntry). Every block
// after the header block is a node. All numbers little-endian, 16-bit signed unless noted.
//
// IndexNode, 1024 bytes:
//   0   2   level: 0 leaf, k for a node k levels above the leaves
//   2   2   entry count (0..NODE_MAX_ENTRIES)
//   4   2   free bytes: NODE_SPACE minus the bytes the entries take (negative only in a work area,
//           while an overflowing node waits for its split)
//   6   2   first child: internal node, the subtree left of the first entry; 0 in a leaf
//   8   2   right sibling, -1 for none
//   10  2   left sibling, -1 for none
//   12  1012 entries, packed in ascending order; every byte after the last entry is zero
//
// IndexEntry, k = length of the key text:
//   0      1   length L (unsigned, bytes that follow, at most 254)
//   1      1   index number 1..20
//   2      k   key text, no zero bytes, at most 99 characters
//   2+k    1   zero terminator
//   3+k    4   record number, 32-bit signed
//   7+k    1   piece byte: bits 0..6 piece number, bit 7 LAST_PIECE
//   8+k    L-k-7  leaf: data bytes (possibly none); internal node: 2-byte child block, L = k + 9
//
// Entries order by (index byte + key text compared as unsigned bytes over the search text's length
// including its terminator; then record number, signed; then the piece rule of ix_search).
#pragma once

#include <cstdint>

constexpr int BLOCK_SIZE = 1024;
constexpr int NODE_HEADER_SIZE = 12;
constexpr int NODE_SPACE = BLOCK_SIZE - NODE_HEADER_SIZE;  // 1012
constexpr int NODE_WORK_SIZE = 1280;       // a block plus room for one overflowing entry
constexpr int NODE_MAX_ENTRIES = 150;
constexpr int MAX_KEY_TEXT = 99;           // key text characters, without index byte and zero
constexpr int MAX_ENTRY_LENGTH = 254;      // value of an entry's length byte
constexpr int MAX_DATA_LENGTH = 16318;     // data stored under one key and record number
constexpr int PIECE_ROOM_BASE = 248;       // piece room = 248 - length of the prefixed key
constexpr uint8_t LAST_PIECE = 0x80;
constexpr int LEAF_SPLIT_LIMIT = 520;      // split point of a node that has a right sibling
constexpr int RIGHTMOST_SPLIT_LIMIT = 1000;  // split point of the rightmost node of its level
constexpr int16_t NO_BLOCK = -1;
constexpr int16_t MAX_BLOCK_NUMBER = 32766;  // block numbers run 0..32766

// Offsets in a node.
constexpr int NODE_LEVEL = 0;
constexpr int NODE_COUNT = 2;
constexpr int NODE_FREE = 4;
constexpr int NODE_FIRST_CHILD = 6;
constexpr int NODE_RIGHT = 8;
constexpr int NODE_LEFT = 10;
constexpr int NODE_ENTRIES = 12;
