// Reading a catalogue without trusting its tree: every block that looks like a leaf is read for the
// entries it still holds, and each record's image is put together from its pieces and kept when it
// passes its own checks (signature, checksum, item walk). Used by shelfdb recover, which builds a
// new catalogue from what this finds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/rf.h"

struct SalvagedRecord {
    int32_t record;
    std::vector<uint8_t> image;  // empty when no image of this record passed its checks
    std::string problem;         // why not, when empty
    std::string title;           // the record's key 1 text as found in an index entry, "" if none
};

struct Salvage {
    int32_t blocks = 0;          // blocks after the header block
    int32_t damaged_leaves = 0;  // leaves whose layout is broken (read as far as it holds)
    bool header_sound = false;   // the header's letters are in place
    std::vector<SalvagedRecord> records;  // every record number met, ascending
};

// Scans the bytes of a catalogue file; images are checked against `fields`.
Salvage shelfdb_salvage(const std::vector<uint8_t>& bytes, const FieldDesc* fields);

// The whole file `name`, opened for reading only. False when it cannot be opened or read.
bool shelfdb_read_whole(const char* name, std::vector<uint8_t>& out);
