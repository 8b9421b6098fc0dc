// Tests: another program that writes catalogues from their file format alone, as older programs
// that share the format do. It knows the header, the nodes and entries of the one tree, and the
// packed record image; nothing of this engine's journal, position file, record counts (bytes 28 to
// 115 of the header block are left as found) or identity. It creates a catalogue, adds a record
// (splitting nodes as the format's insertion does, the file extended one block at a time) and
// deletes one; every block it changes is written at once, and the header only at its close, with
// the change counter raised by one: a session stopped before the close leaves the header as it
// found it. It uses no code of the engine.
//
// The records are those of a two-field dictionary: a unique keyed code (key 1, 'S', 16 bytes) and
// a note that is not keyed ('S', 200 bytes), the fixture of engine/journal_fixture.h.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

class FormatWriter {
public:
    static constexpr int BLOCK = 1024;
    static constexpr int SPACE = 1012;
    static constexpr int ENTRIES = 12;
    static constexpr uint8_t LAST_PIECE = 0x80;

    // A new, empty catalogue: header, an empty root leaf as block 0, blocks 1 and 2 zero.
    static bool create(const std::string& name) {
        std::vector<uint8_t> bytes(4 * BLOCK, 0);
        Header h{0, 1, 1, 1, 3, 0};
        h.put(bytes.data());
        put_node_head(bytes.data() + BLOCK, 0, 0, SPACE, 0, -1, -1);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return false;
        const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        return ok;
    }

    bool open(const std::string& name) {
        fd_ = ::open(name.c_str(), O_RDWR);
        if (fd_ < 0) return false;
        uint8_t raw[28];
        if (::pread(fd_, raw, sizeof raw, 0) != 28 || !header_.get(raw)) return close_descriptor();
        return true;
    }
    // The header goes last, its counter raised by one; only its 28 bytes are written.
    bool close() {
        ++header_.change_counter;
        uint8_t raw[28];
        header_.put(raw);
        const bool ok = ::pwrite(fd_, raw, sizeof raw, 0) == 28;
        close_descriptor();
        return ok;
    }
    // The session stops here: what it wrote stays, the header is never written.
    void stop() { close_descriptor(); }
    ~FormatWriter() { close_descriptor(); }

    // Adds the record (code, note) under the next record number: false when the code exists or a
    // transfer fails.
    bool add(const std::string& code, const std::string& note) {
        if (find(1, code) >= 0) return false;
        const int32_t record = header_.next_record++;
        const std::vector<uint8_t> image = pack(code, note);
        // The image in pieces of 247 bytes (the room beside the empty key of index 19).
        for (size_t at = 0, piece = 0; at < image.size(); ++piece) {
            const size_t n = image.size() - at > 247 ? 247 : image.size() - at;
            const bool last = at + n == image.size();
            const uint8_t piece_byte = static_cast<uint8_t>(piece | (last ? LAST_PIECE : 0));
            if (!insert(entry(19, "", record, piece_byte, image.data() + at, n))) return false;
            at += n;
        }
        return insert(entry(1, code, record, LAST_PIECE, nullptr, 0));
    }
    // Deletes the record with this code: its key entry and its image's pieces. False when absent.
    bool remove(const std::string& code) {
        const int32_t record = find(1, code);
        if (record < 0) return false;
        return remove_group(entry(1, code, record, 0, nullptr, 0)) && remove_group(entry(19, "", record, 0, nullptr, 0));
    }
    // The record number of `key` in index `index`, or -1.
    int32_t find(int index, const std::string& key) {
        const std::vector<uint8_t> probe = entry(static_cast<uint8_t>(index), key, INT32_MIN, 0, nullptr, 0);
        std::vector<int16_t> path;
        int16_t leaf = descend(probe, &path);
        for (int hops = 0; leaf >= 0 && hops < 40000; ++hops) {
            std::vector<uint8_t> node = read(leaf);
            for (size_t off : offsets(node)) {
                const uint8_t* e = node.data() + off;
                if (e[1] != index) {
                    if (e[1] > index) return -1;
                    continue;
                }
                const std::string text(reinterpret_cast<const char*>(e + 2));
                if (text == key) return get32(e + 3 + text.size());
                if (text > key) return -1;
            }
            leaf = get16(node.data() + 8);
        }
        return -1;
    }

private:
    struct Header {
        int16_t root, height, next_free;
        int32_t next_record;
        int16_t extent;
        int32_t change_counter;
        bool get(const uint8_t* b) {
            if (b[0] != 'V' || b[3] != 'A' || b[6] != 'L' || b[9] != 'I' || b[12] != 'D' || b[15] != 'A' ||
                b[20] != 'T' || b[23] != 'E')
                return false;
            root = get16(b + 1);
            height = get16(b + 10);
            next_free = get16(b + 13);
            next_record = get32(b + 16);
            extent = get16(b + 21);
            change_counter = get32(b + 24);
            return true;
        }
        void put(uint8_t* b) const {
            std::memset(b, 0, 28);
            b[0] = 'V', b[3] = 'A', b[6] = 'L', b[9] = 'I', b[12] = 'D', b[15] = 'A', b[20] = 'T', b[23] = 'E';
            put16(b + 1, root);
            put16(b + 10, height);
            put16(b + 13, next_free);
            put32(b + 16, next_record);
            put16(b + 21, extent);
            put32(b + 24, change_counter);
        }
    };

    static int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
    static int32_t get32(const uint8_t* p) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    static void put16(uint8_t* p, int v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void put32(uint8_t* p, int32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    static void put_node_head(uint8_t* n, int level, int count, int free, int first_child, int right, int left) {
        put16(n, level);
        put16(n + 2, count);
        put16(n + 4, free);
        put16(n + 6, first_child);
        put16(n + 8, right);
        put16(n + 10, left);
    }
    // 16-bit sums: add each byte as a signed value, then shift left by one.
    static uint16_t sum_shift(uint16_t sum, uint8_t byte) {
        return static_cast<uint16_t>(static_cast<uint16_t>(sum + static_cast<int8_t>(byte)) << 1);
    }
    static std::vector<uint8_t> pack(const std::string& code, const std::string& note) {
        uint16_t signature = 0;
        for (const char* field : {"SSU\x01", "SNN\x00"})
            for (int i = 0; i < 4; ++i) signature = sum_shift(signature, static_cast<uint8_t>(field[i]));
        std::vector<uint8_t> image(5, 0);
        put16(image.data(), signature);
        auto item = [&](int number, const std::string& text) {
            image.push_back(static_cast<uint8_t>(number));
            image.push_back(0);
            image.insert(image.end(), text.begin(), text.end());
            image.push_back(0);
        };
        item(0, code);
        if (!note.empty()) item(1, note);
        image.push_back(0xFF);
        image.push_back(0xFF);
        uint16_t checksum = 0;
        for (size_t i = 4; i < image.size(); ++i) checksum = sum_shift(checksum, image[i]);
        put16(image.data() + 2, checksum);
        return image;
    }
    // An entry's bytes with its length byte; `child` entries carry a block number as data.
    static std::vector<uint8_t> entry(uint8_t index, const std::string& key, int32_t record, uint8_t piece,
                                      const uint8_t* data, size_t n) {
        std::vector<uint8_t> e;
        e.reserve(2 + key.size() + 6 + n);  // one allocation (g++ 12 also misreads the growth from two bytes)
        e.push_back(0);
        e.push_back(index);
        e.insert(e.end(), key.begin(), key.end());
        e.push_back(0);
        uint8_t r[4];
        put32(r, record);
        e.insert(e.end(), r, r + 4);
        e.push_back(piece);
        if (n > 0) e.insert(e.end(), data, data + n);
        e[0] = static_cast<uint8_t>(e.size() - 1);
        return e;
    }
    // Order of the format: prefixed key bytes, then record number, then (piece number not 0) piece.
    static int compare(const uint8_t* e, const uint8_t* t) {
        const size_t ke = std::strlen(reinterpret_cast<const char*>(e + 2));
        const size_t kt = std::strlen(reinterpret_cast<const char*>(t + 2));
        const int c = std::memcmp(e + 1, t + 1, (ke < kt ? ke : kt) + 2);
        if (c != 0) return c;
        const int32_t re = get32(e + 3 + ke), rt = get32(t + 3 + kt);
        if (re != rt) return re < rt ? -1 : 1;
        const uint8_t pt = t[7 + kt];
        if ((pt & 0x7F) == 0) return 0;
        const uint8_t pe = e[7 + ke];
        return pe == pt ? 0 : pe < pt ? -1 : 1;
    }
    static std::vector<size_t> offsets(const std::vector<uint8_t>& node) {
        std::vector<size_t> out;
        size_t off = ENTRIES;
        for (int i = 0; i < get16(node.data() + 2) && off < node.size(); ++i) {
            out.push_back(off);
            off += node[off] + 1u;
        }
        return out;
    }
    std::vector<uint8_t> read(int16_t block) {
        std::vector<uint8_t> node(BLOCK, 0);
        if (::pread(fd_, node.data(), BLOCK, (block + 1) * static_cast<off_t>(BLOCK)) != BLOCK) node.assign(BLOCK, 0);
        return node;
    }
    bool write(int16_t block, const std::vector<uint8_t>& node) {
        return ::pwrite(fd_, node.data(), BLOCK, (block + 1) * static_cast<off_t>(BLOCK)) == BLOCK;
    }
    // A block never used, the file grown by one zero block when it has none spare.
    int16_t new_block() {
        if (header_.next_free >= header_.extent) {
            const std::vector<uint8_t> zero(BLOCK, 0);
            if (!write(header_.extent, zero)) return -1;
            ++header_.extent;
        }
        return header_.next_free++;
    }
    // The leaf where `t` belongs; `path` gets the internal nodes passed, root first.
    int16_t descend(const std::vector<uint8_t>& t, std::vector<int16_t>* path) {
        int16_t block = header_.root;
        for (int level = header_.height - 1; level > 0; --level) {
            path->push_back(block);
            const std::vector<uint8_t> node = read(block);
            int16_t child = get16(node.data() + 6);
            for (size_t off : offsets(node)) {
                if (compare(node.data() + off, t.data()) >= 0) break;
                child = get16(node.data() + off + node[off] - 1);
            }
            block = child;
        }
        return block;
    }
    bool insert(const std::vector<uint8_t>& e) {
        std::vector<int16_t> path;
        const int16_t leaf = descend(e, &path);
        return insert_into(leaf, e, path);
    }
    // Puts `e` into node `block` in order; a node that overflows is split in two by bytes, the
    // right half's first entry going up as the separator (with the new block as its child).
    bool insert_into(int16_t block, const std::vector<uint8_t>& e, std::vector<int16_t> path) {
        std::vector<uint8_t> node = read(block);
        const int level = get16(node.data());
        std::vector<std::vector<uint8_t>> all;
        bool placed = false;
        for (size_t off : offsets(node)) {
            if (!placed && compare(node.data() + off, e.data()) > 0) {
                all.push_back(e);
                placed = true;
            }
            all.emplace_back(node.begin() + static_cast<long>(off), node.begin() + static_cast<long>(off) + node[off] + 1);
        }
        if (!placed) all.push_back(e);
        size_t used = 0;
        for (const auto& x : all) used += x.size();
        if (used <= SPACE) return write(block, build(node, all, 0, all.size(), get16(node.data() + 6)));
        // Split: the left keeps the entries up to about half the bytes.
        size_t half = 0, k = 0;
        while (k < all.size() && half + all[k].size() <= used / 2) half += all[k++].size();
        if (k == 0) k = 1;
        const int16_t fresh = new_block();
        if (fresh < 0) return false;
        const int16_t old_right = get16(node.data() + 8);
        std::vector<uint8_t> up = all[k];
        std::vector<uint8_t> right_node(BLOCK, 0);
        std::vector<uint8_t> right;
        if (level == 0) {
            right_node = build(node, all, k, all.size(), 0);
            // The separator: the right leaf's first entry's key, record and piece, with the child.
            const size_t kl = std::strlen(reinterpret_cast<const char*>(up.data() + 2));
            up.resize(8 + kl);
        } else {
            // In an internal node the first entry of the right half moves up; its child becomes the
            // right node's first child.
            const int16_t child = get16(up.data() + up[0] - 1);
            right_node = build(node, all, k + 1, all.size(), child);
            up.resize(up.size() - 2);
        }
        put16(right_node.data() + 8, old_right);
        put16(right_node.data() + 10, block);
        uint8_t child_bytes[2];
        put16(child_bytes, fresh);
        up.insert(up.end(), child_bytes, child_bytes + 2);
        up[0] = static_cast<uint8_t>(up.size() - 1);
        std::vector<uint8_t> left_node = build(node, all, 0, k, get16(node.data() + 6));
        put16(left_node.data() + 8, fresh);
        if (!write(fresh, right_node) || !write(block, left_node)) return false;
        if (old_right >= 0) {
            std::vector<uint8_t> r = read(old_right);
            put16(r.data() + 10, fresh);
            if (!write(old_right, r)) return false;
        }
        if (path.empty()) {
            // The root split: a new root above both.
            const int16_t root = new_block();
            if (root < 0) return false;
            std::vector<uint8_t> top(BLOCK, 0);
            std::memcpy(top.data() + ENTRIES, up.data(), up.size());
            put_node_head(top.data(), level + 1, 1, SPACE - static_cast<int>(up.size()), block, -1, -1);
            if (!write(root, top)) return false;
            header_.root = root;
            ++header_.height;
            return true;
        }
        const int16_t parent = path.back();
        path.pop_back();
        return insert_into(parent, up, path);
    }
    // A node like `like` (its level and links) holding entries [from, to) of `all`.
    static std::vector<uint8_t> build(const std::vector<uint8_t>& like, const std::vector<std::vector<uint8_t>>& all,
                                      size_t from, size_t to, int first_child) {
        std::vector<uint8_t> n(BLOCK, 0);
        size_t off = ENTRIES;
        for (size_t i = from; i < to; ++i) {
            std::memcpy(n.data() + off, all[i].data(), all[i].size());
            off += all[i].size();
        }
        put_node_head(n.data(), get16(like.data()), static_cast<int>(to - from), SPACE - static_cast<int>(off - ENTRIES),
                      first_child, get16(like.data() + 8), get16(like.data() + 10));
        return n;
    }
    // Removes every piece of the group (key, record) from the leaves it lies in.
    bool remove_group(const std::vector<uint8_t>& probe) {
        std::vector<int16_t> path;
        int16_t leaf = descend(probe, &path);
        bool removed = false;
        for (int hops = 0; leaf >= 0 && hops < 40000; ++hops) {
            std::vector<uint8_t> node = read(leaf);
            std::vector<std::vector<uint8_t>> keep;
            bool past = false;
            for (size_t off : offsets(node)) {
                const int c = compare(node.data() + off, probe.data());
                if (c == 0) removed = true;
                else keep.emplace_back(node.begin() + static_cast<long>(off), node.begin() + static_cast<long>(off) + node[off] + 1);
                if (c > 0) past = true;
            }
            if (keep.size() != offsets(node).size() && !write(leaf, build(node, keep, 0, keep.size(), 0))) return false;
            if (past) break;
            leaf = get16(node.data() + 8);
        }
        return removed;
    }
    bool close_descriptor() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }

    int fd_ = -1;
    Header header_{};
};

}  // namespace test_support
