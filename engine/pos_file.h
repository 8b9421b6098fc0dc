// The position file: the position summaries (engine/pos.h) a catalogue had when it was last
// closed, so that its next opener places the grid anywhere in an index at once instead of walking
// the index's leaves first. It is only a cache: written after an exclusive close has synced the
// catalogue, used only when it describes the catalogue exactly as the opener finds it, otherwise
// ignored and replaced at the next close. Deleting it loses nothing.
//
// The position file of catalogue NAME is NAME-positions (POS_FILE_SUFFIX), written whole under
// NAME-positions-new (made new, never through a link) and renamed into place. Either name is used
// only while it is a regular file with one name; anything else there is left alone and reported
// (engine/side_report.h), and the catalogue works without a position file. Its bytes, all numbers
// little-endian:
//
//   offset  width  the header
//   0       8      "SLPOSITN"                                     POS_FILE_MAGIC
//   8       2      layout version, 1                              POS_FILE_VERSION
//   10      2      n, summaries that follow, 1..POS_SUMMARIES
//   12      4      the catalogue's change_counter                 (engine/hdr.h)
//   16      4      its next_record
//   20      2      its root_block
//   22      2      its tree_height
//   24      2      its next_free_block
//   26      2      0
//   28      8      the catalogue file's device number             (its DosFileStamp)
//   36      8      its file number
//   44      8      its size in bytes
//   52      8      the time of its last change, nanoseconds
//   60      4      checksum of bytes 0..59
//
//   then n summaries, each
//   +0      2      index number, 1..RF_MAX_INDEX
//   +2      2      0
//   +4      4      L, the leaves of the summary's run, 1..POS_MAX_LEAVES
//   +8      4 L    for each leaf in chain order: its block number (2), the records of the index
//                  in it (2)
//   +8+4L   4      checksum of the summary's bytes before it, seeded with the header's checksum
//
// A summary is taken only when the header's checksum and every number in it match the catalogue
// as opened, its own checksum is right, its blocks are distinct block numbers in use, its counts
// are possible for a leaf, and their sum is the index's record count the header's stored counts
// give. Even then it is confirmed against the tree leaf by leaf as they are read (engine/pos.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/pos.h"
#include "engine/rf.h"

constexpr const char* POS_FILE_SUFFIX = "-positions";
constexpr const char* POS_FILE_NEW_SUFFIX = "-positions-new";
constexpr int POS_FILE_MAGIC_SIZE = 8;
constexpr char POS_FILE_MAGIC[POS_FILE_MAGIC_SIZE + 1] = "SLPOSITN";
constexpr uint16_t POS_FILE_VERSION = 1;
constexpr int POS_FILE_HEADER = 64;
constexpr int POS_FILE_HEADER_CHECKSUM = 60;
constexpr int POS_FILE_SUMMARY_HEAD = 8;
constexpr uint32_t POS_FILE_SEED = 0x504F5346u;

// The position file's bytes for the summaries of the file's indexes that are in memory, still
// without the stamp of the file: taken by an exclusive close once the catalogue is synced, before
// the summaries go. Empty when there are none.
struct PosFileImage {
    std::vector<uint8_t> bytes;
};
void pos_file_image(const RecordFile* file, PosFileImage* image);
// After the catalogue `name` is closed: stamps the image with the file as it now is and writes it
// as the catalogue's position file (nothing for an empty image). A failure only leaves no
// position file, never a wrong one.
void pos_file_write(const char* name, PosFileImage* image);
// Fills `s` with the summary of `index` from the file's position file: true when there is one that
// passes every check (engine/pos_file.h), false otherwise (`s` is then left for a walk).
bool pos_file_load(RecordFile* file, int16_t index, PosSummary& s);
// True when the file's position file has a header that describes the catalogue exactly as the
// handle has it open (its counter, its numbers, the stamp of its file): nothing changed the file
// since the close that wrote it.
bool pos_file_describes(const RecordFile* file);
// Deletes the position file of catalogue `name` and its half-written successor (a new catalogue
// of that name must not meet an old one's).
void pos_file_delete(const char* name);
