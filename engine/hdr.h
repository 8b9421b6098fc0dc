// The file header: the first HEADER_SIZE bytes of the header block at file offset 0. Eight marker
// letters stand between the fields. All numbers little-endian.
//
//   offset width field
//   0      1     'V'
//   1      2     root_block        block number of the tree's root
//   3      1     'A'
//   4      2     not used (written 0, ignored when read)
//   6      1     'L'
//   7      2     not used (written 0, ignored when read)
//   9      1     'I'
//   10     2     tree_height       levels of the tree, 1 for a lone leaf
//   12     1     'D'
//   13     2     next_free_block   next block number never yet handed out
//   15     1     'A'
//   16     4     next_record       next record number to hand out, signed
//   20     1     'T'
//   21     2     block_extent      blocks physically present after the header block
//   23     1     'E'
//   24     4     change_counter    raised by one with every header write, signed
//
// Bytes HDR_COUNTS (28) .. HDR_STORED_SIZE - 1 (115), the record counts: how many records each
// index holds, written with the header by every commit, so that counting an index after an open
// needs no walk along its leaves. Zero in a new file and never written by older builds.
//
//   offset width field
//   28     4     counts_stamp      the change counter these counts are exact for, signed
//   32     4     counts_checksum   checksum of bytes 28..31 and 36..115 (seeded, so zeros fail)
//   36     80    counts            HDR_COUNTED_INDEXES signed 32-bit numbers: the records
//                                  (entries of piece number 0) of index 1, 2, .. 20; -1 when the
//                                  writer did not know that index's count
//
// The counts are used only when the checksum is right, the stamp equals the header's change
// counter, and each is -1 or no more than the file's blocks can hold (HDR_MAX_RECORDS_PER_BLOCK
// per block); otherwise that index (or, for a wrong stamp or checksum, every index) is counted by
// walking its leaves, and the next commit stores fresh counts.
//
// Bytes HDR_CATALOGUE_ID (116) .. 123, the catalogue's identity: 8 random bytes, not all zero,
// given to the catalogue (and synced) before its first journal is made and never changed after;
// all zero in a catalogue that has had no journal yet. A journal carries the same bytes, so that it
// is applied to this catalogue only (engine/journal.h). A copy of the file keeps them: a copy taken
// together with its journal is still recovered.
//
// The rest of the 1024-byte header block: bytes 124..1019 not used (zero in a new file), the lock
// word of shared access at HDR_LOCK_WORD (2 bytes), bytes 1022..1023 not used. Shared access also
// puts region locks (never data) on byte HDR_FILE_LOCK_BYTE and on bytes HDR_SLOT_BYTES ..
// HDR_SLOT_BYTES + HDR_SLOTS - 1.
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "engine/rf.h"

constexpr int HEADER_SIZE = 28;
constexpr int HDR_ROOT_BLOCK = 1;
constexpr int HDR_TREE_HEIGHT = 10;
constexpr int HDR_NEXT_FREE_BLOCK = 13;
constexpr int HDR_NEXT_RECORD = 16;
constexpr int HDR_BLOCK_EXTENT = 21;
constexpr int HDR_CHANGE_COUNTER = 24;
constexpr int HDR_COUNTS = 28;
constexpr int HDR_COUNTS_STAMP = 0;          // offsets within the counts area
constexpr int HDR_COUNTS_CHECKSUM = 4;
constexpr int HDR_COUNTS_FIRST = 8;
constexpr int HDR_COUNTED_INDEXES = RF_MAX_INDEX;  // indexes 1..20
constexpr int HDR_COUNTS_SIZE = HDR_COUNTS_FIRST + 4 * HDR_COUNTED_INDEXES;  // 88
constexpr int HDR_STORED_SIZE = HDR_COUNTS + HDR_COUNTS_SIZE;                // 116: what a commit writes
constexpr uint32_t HDR_COUNTS_SEED = 0x434F554Eu;
constexpr int HDR_CATALOGUE_ID = HDR_STORED_SIZE;  // 116
constexpr int HDR_ID_SIZE = 8;
// A leaf's entries take at least 8 bytes each (length, index, empty key's terminator, record
// number, piece byte) in its NODE_SPACE bytes.
constexpr int32_t HDR_MAX_RECORDS_PER_BLOCK = NODE_SPACE / 8;
constexpr int HDR_LOCK_WORD = 1020;
constexpr int HDR_FILE_LOCK_BYTE = 1;
constexpr int HDR_SLOT_BYTES = 512;
constexpr int HDR_SLOTS = 128;
constexpr int16_t HDR_COMMIT_MARK = 13245;  // lock word while a shared commit is in progress

// The marker letters and their offsets.
constexpr int HDR_MARKERS = 8;
constexpr int hdr_marker_offset[HDR_MARKERS] = {0, 3, 6, 9, 12, 15, 20, 23};
constexpr char hdr_marker_letter[HDR_MARKERS] = {'V', 'A', 'L', 'I', 'D', 'A', 'T', 'E'};

// The header's numbers, decoded.
struct FileHeader {
    int16_t root_block;
    int16_t tree_height;
    int16_t next_free_block;
    int32_t next_record;
    int16_t block_extent;
    int32_t change_counter;
};

// Builds the HEADER_SIZE bytes of `h` with the markers in place and the unused bytes zero.
void hdr_encode(const FileHeader& h, uint8_t* dest);
// Decodes the numbers of a header; true when all eight marker letters are in place.
bool hdr_decode(const uint8_t* src, FileHeader* h);
// Copies the handle's header copies into a FileHeader, and back.
FileHeader hdr_from_handle(const RecordFile* file);
void hdr_to_handle(const FileHeader& h, RecordFile* file);
// True when the numbers can describe a file of `file_size` bytes: 0 <= root_block <
// next_free_block <= block_extent <= MAX_BLOCK_NUMBER + 1, block_extent <= file_size / BLOCK_SIZE - 1,
// and 1 <= tree_height <= DESCENT_PATH_SIZE.
bool hdr_plausible(const FileHeader& h, int64_t file_size);

// The record counts (the handle's index_count, -1 = not known).
// Builds the HDR_COUNTS_SIZE bytes of the counts area for the handle's change counter; with
// `known` false, or in shared access, every count is written as not known.
void hdr_counts_encode(const RecordFile* file, bool known, uint8_t* area);
// Takes the counts of an area read from the file into the handle, for those that pass the bounds
// above; every count not known when the area as a whole does not pass.
void hdr_counts_decode(RecordFile* file, const uint8_t* area);
// True when the counts area of the header bytes `bytes` (HDR_STORED_SIZE of them) was written by
// this engine for the counter those bytes carry: its checksum is right and its stamp is the counter.
bool hdr_counts_sealed(const uint8_t* bytes);
// Every count of the handle not known, or every count known to be zero (an empty tree).
void hdr_counts_forget(RecordFile* file);
void hdr_counts_empty(RecordFile* file);
// A record entry (`entry` points at its length byte) went into the tree (+1) or out of it (-1).
void hdr_counts_note(RecordFile* file, const uint8_t* entry, int delta);
