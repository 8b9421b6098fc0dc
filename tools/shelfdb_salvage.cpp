// The salvage scan of shelfdb_salvage.h.
#include "tools/shelfdb_salvage.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/le.h"
#include "engine/rec.h"
#include "platform/dos/dos.h"

namespace {

// One stored part of a book image, copied out of its leaf. A record may have several pieces with
// the same number, for instance from stale blocks; in_tree and block decide which is tried first.
struct Piece {
    int number;
    bool last;
    bool in_tree;
    int32_t block;
    std::vector<uint8_t> data;
};

// One leaf entry decoded without trusting the node: false when the bytes at `pos` are no entry.
struct RawEntry {
    int index;
    std::string key;
    int32_t record;
    uint8_t piece;
    // Points into the scanned block, not a copy, so it is valid only as long as those bytes are.
    const uint8_t* data;
    int data_length;
    int size;  // bytes taken, length byte included
};

// An entry is a length byte, the index number, the key text, a zero, four bytes of record number,
// the piece byte and the data. The length leaves out its own byte: a key of 9 characters without
// data has length 1 + 9 + 1 + 4 + 1 = 16 and size 17. On false, `e` may be partly filled.
bool raw_entry(const uint8_t* node, int pos, RawEntry& e) {
    // An entry that ends exactly at the block's end leaves pos at BLOCK_SIZE, where there is no
    // length byte to read.
    if (pos >= BLOCK_SIZE) return false;
    const int length = node[pos];
    if (length < ENTRY_FIXED || pos + 1 + length > BLOCK_SIZE) return false;
    e.index = node[pos + 1];
    if (e.index < 1 || e.index > RF_MAX_INDEX) return false;
    const uint8_t* key = node + pos + 2;
    const uint8_t* end = node + pos + 1 + length;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(key, 0, static_cast<size_t>(end - key)));
    if (zero == nullptr) return false;
    const int k = static_cast<int>(zero - key);
    // The zero found may belong to later bytes of a damaged entry. This keeps the record number
    // and piece byte inside the entry and data_length from going negative.
    if (k > MAX_KEY_TEXT || k + ENTRY_FIXED > length) return false;
    e.key.assign(reinterpret_cast<const char*>(key), static_cast<size_t>(k));
    e.record = le_get32(zero + 1);
    e.piece = zero[5];
    e.data = zero + 6;
    e.data_length = length - k - ENTRY_FIXED;
    e.size = length + 1;
    return true;
}

// Blocks reached from the header's root through inner nodes that pass their checks.
std::vector<bool> tree_blocks(const std::vector<uint8_t>& bytes, int32_t blocks, int16_t root) {
    std::vector<bool> seen(static_cast<size_t>(blocks), false);
    std::vector<int16_t> todo;
    if (root >= 0 && root < blocks) todo.push_back(root);
    while (!todo.empty()) {
        const int16_t b = todo.back();
        todo.pop_back();
        // Damaged links can form a loop or name a block twice; visiting each block once makes the
        // walk end.
        if (seen[static_cast<size_t>(b)]) continue;
        seen[static_cast<size_t>(b)] = true;
        const uint8_t* node = bytes.data() + (static_cast<size_t>(b) + 1) * BLOCK_SIZE;
        const int level = node_level(node);
        if (level <= 0) continue;
        NodeFault fault{};
        // A failing node stays marked as reached, but its children are not followed.
        if (!node_validate(node, level, static_cast<int16_t>(blocks), &fault)) continue;
        // The first child stands apart from the entries, so a node with n entries leads to n + 1
        // children.
        todo.push_back(node_first_child(node));
        for (int slot = 0; slot < node_count(node); ++slot)
            todo.push_back(entry_child(entry_view(node + entry_offset(node, slot))));
    }
    return seen;
}

}  // namespace

// False when the file does not open, its size is unknown or a read falls short; `out` may then be
// partly filled. An empty file succeeds with no bytes.
bool shelfdb_read_whole(const char* name, std::vector<uint8_t>& out) {
    out.clear();
    const int16_t handle = dos_open(name, DOS_SHARE_READ_ONLY);
    if (handle < 0) return false;
    const int64_t size = dos_file_size(handle);
    bool ok = size >= 0;
    if (ok) out.resize(static_cast<size_t>(size));
    for (int64_t at = 0; ok && at < size;) {
        // The chunk must fit 16 bits: 70000 bytes are read as 32768, 32768 and 4464.
        const uint16_t chunk = static_cast<uint16_t>(std::min<int64_t>(size - at, 32768));
        const int32_t n = dos_read_at(handle, at, out.data() + at, chunk);
        // A read of 0 bytes before the expected end must fail, or the loop would never finish.
        if (n <= 0) ok = false;
        else at += n;
    }
    dos_close(handle);
    return ok;
}

// Reads every leaf block whether or not the tree reaches it, then puts each record's image
// together from the pieces found. Records come out in ascending order, and each has either an
// image that passed its checks or a problem text.
Salvage shelfdb_salvage(const std::vector<uint8_t>& bytes, const FieldDesc* fields) {
    Salvage out;
    const size_t whole = bytes.size() / BLOCK_SIZE;
    // The header's block is not counted and a partial block at the end is ignored: 10 whole blocks
    // give numbers 0 to 8. The test for 0 keeps the unsigned subtraction from wrapping.
    out.blocks = static_cast<int32_t>(std::min<size_t>(whole > 0 ? whole - 1 : 0, MAX_BLOCK_NUMBER + 1));
    int16_t root = NO_BLOCK;
    if (bytes.size() >= HEADER_SIZE) {
        FileHeader header{};
        out.header_sound = hdr_decode(bytes.data(), &header);
        if (out.header_sound) root = header.root_block;
    }
    const std::vector<bool> in_tree = tree_blocks(bytes, out.blocks, root);

    std::map<int32_t, std::vector<Piece>> pieces;  // index 19, by record number
    std::map<int32_t, std::string> titles;         // key 1 texts, tree entries first
    std::set<int32_t> named, free_numbers;         // numbers any key entry names; index 18's
    for (int32_t b = 0; b < out.blocks; ++b) {
        const uint8_t* node = bytes.data() + (static_cast<size_t>(b) + 1) * BLOCK_SIZE;
        if (node_level(node) != 0) continue;
        NodeFault fault{};
        const bool sound = node_validate(node, 0, static_cast<int16_t>(out.blocks), &fault);
        // A damaged count can be any number, so it only limits how many entries are tried.
        const int count = std::clamp<int>(node_count(node), 0, NODE_MAX_ENTRIES);
        if (!sound && count > 0) ++out.damaged_leaves;
        int pos = NODE_ENTRIES;
        RawEntry e;
        // The next entry is found only through this one's size, so the first unreadable entry ends
        // the leaf.
        for (int slot = 0; slot < count && raw_entry(node, pos, e); ++slot, pos += e.size) {
            if (e.index == RF_DATA_INDEX && e.key.empty()) {
                pieces[e.record].push_back(Piece{e.piece & PIECE_NUMBER_MASK, (e.piece & LAST_PIECE) != 0,
                                                 in_tree[static_cast<size_t>(b)], b,
                                                 std::vector<uint8_t>(e.data, e.data + e.data_length)});
            } else if (e.index == RF_FREE_INDEX && e.key.empty()) {
                free_numbers.insert(e.record);
            } else if (e.index >= 1 && e.index <= RF_MAX_USER_KEY) {
                named.insert(e.record);
                // A title from the tree replaces one from a stray block, while a stray one only
                // fills a gap, whichever block comes first.
                if (e.index == 1 && (titles.count(e.record) == 0 || in_tree[static_cast<size_t>(b)]))
                    titles[e.record] = e.key;
            }
        }
    }

    std::set<int32_t> numbers(named.begin(), named.end());
    for (const auto& [record, list] : pieces) numbers.insert(record);
    for (const int32_t record : numbers) {
        SalvagedRecord r{record, {}, "", titles.count(record) ? titles[record] : ""};
        auto it = pieces.find(record);
        if (it == pieces.end()) {
            // Only index entries name it: a deleted record's stale entries if the number is free.
            if (free_numbers.count(record) != 0) continue;
            r.problem = "no image found";
            out.records.push_back(r);
            continue;
        }
        // Pieces in the tree first, then by block; each image is tried from each first piece,
        // taking for every further piece the first candidate that keeps the image whole.
        std::vector<Piece>& list = it->second;
        // Tree pieces from blocks 4 and 9 come before a stray one from block 2. Pieces of one
        // block keep their slot order.
        std::stable_sort(list.begin(), list.end(), [](const Piece& a, const Piece& b) {
            return a.in_tree != b.in_tree ? a.in_tree : a.block < b.block;
        });
        bool complete = false, foreign = false;
        for (const Piece& first : list) {
            if (first.number != 0) continue;
            std::vector<uint8_t> image = first.data;
            bool last = first.last;
            for (int n = 1; !last && n <= PIECE_NUMBER_MASK; ++n) {
                const Piece* next = nullptr;
                for (const Piece& p : list) {
                    if (p.number != n) continue;
                    // The next piece lies in the same leaf or a later one.
                    if (next == nullptr || (p.block >= first.block && next->block < first.block)) next = &p;
                }
                if (next == nullptr) break;
                image.insert(image.end(), next->data.begin(), next->data.end());
                last = next->last;
            }
            // A number was missing before the last piece came, so this chain is no whole image.
            if (!last) continue;
            complete = true;
            // An image that is too long is failed here without being handed to rec_check_image.
            const int16_t checked = image.size() > MAX_DATA_LENGTH
                                        ? int16_t{RF_BAD_CHECKSUM}
                                        : rec_check_image(image.data(), static_cast<int>(image.size()), fields);
            if (checked == RF_OK) {
                r.image = std::move(image);
                break;
            }
            foreign = foreign || checked == RF_DICT_MISMATCH;
        }
        // "Missing" is reported only if no chain reached a last piece. Otherwise one field table
        // mismatch among the chains is enough to name that as the reason.
        if (r.image.empty()) {
            r.problem = !complete ? "pieces of its image are missing"
                        : foreign ? "its image was written with another field table"
                                  : "its image fails its checks (checksum or layout)";
        }
        out.records.push_back(std::move(r));
    }
    return out;
}
