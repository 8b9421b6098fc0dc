// A node is checked in full once while it stays in the cache: what a later load of the cached copy
// must still refuse, and that a copy read again from the file is checked again.
#include <functional>
#include <set>

#include "engine/context.h"
#include "engine/ix_test_support.h"

namespace {

using ix_test::long_key;

class IxLoad : public ix_test::TreeTest {
public:  // the table calls these through a reference
    // Thirty long keys of index 2 under one root; the searches leave the root and two leaves
    // cached and checked.
    void build() {
        create();
        for (int n = 0; n < 30; ++n) ASSERT_EQ(store(2, long_key(n), 1), 0);
        ASSERT_EQ(file.tree_height, 2);
        for (int n : {12, 20}) ASSERT_EQ(search(2, long_key(n), 1), 0);
    }
    // The block with an impossible entry count, on the disk only: the cached copy stays sound.
    void damage_on_disk(int16_t n) {
        std::vector<uint8_t> b = block(n);
        le_put16(b.data() + NODE_COUNT, 151);
        ASSERT_EQ(blk_write_direct(file.file_handle, n, b.data()), 0);
    }
    void forget() { cache_forget(file.file_handle); }
    void set_tree_height(int16_t h) { file.tree_height = h; }
    // The highest block, a leaf the root points to, now lies outside the file.
    void lower_block_limit() { --file.next_free_block; }
    int16_t cursor_block(int16_t i) const { return file.cursor_block[i]; }
};

TEST_F(IxLoad, CachedNodeIsRefusedWhenItNoLongerFitsOrWasReadAgainDamaged) {
    const struct {
        const char* what;
        std::function<void(IxLoad&)> change;
        int key;  // searched afterwards; RF_TREE_DAMAGED expected
    } cases[] = {
        {"damaged on disk, then forgotten as when another process changed the file",
         [](IxLoad& t) {
             ASSERT_EQ(t.search(2, long_key(12), 1), 0);
             t.damage_on_disk(t.cursor_block(2));
             ASSERT_EQ(t.search(2, long_key(12), 1), 0) << "the cached copy is the one in use";
             t.forget();
         },
         12},
        // The root, cached as level 1, is now expected to be a leaf.
        {"tree height lowered in the handle", [](IxLoad& t) { t.set_tree_height(1); }, 12},
        {"block limit lowered in the handle", [](IxLoad& t) { t.lower_block_limit(); }, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        build();
        c.change(*this);
        EXPECT_EQ(search(2, long_key(c.key), 1), RF_TREE_DAMAGED);
    }
}

// The damaged leaf comes back into a buffer that held another node already checked.
TEST_F(IxLoad, NodeReadAgainAfterEvictionIsCheckedAgain) {
    cache_set_buffers(CACHE_MIN_BUFFERS);
    create();
    const int keys = 1000;
    for (int n = 0; n < keys; ++n) ASSERT_EQ(store(2, long_key(n), 1), 0);
    for (int n = 0; n < keys; ++n) ASSERT_EQ(search(2, long_key(n), 1), 0);
    ASSERT_EQ(search(2, long_key(0), 1), 0);
    const int16_t leaf = file.cursor_block[2];
    damage_on_disk(leaf);

    std::set<int16_t> others;
    const size_t pool = static_cast<size_t>(cache_buffers());
    for (int n = keys - 1; n > 0 && others.size() < pool; --n) {
        ASSERT_EQ(search(2, long_key(n), 1), 0);
        if (file.cursor_block[2] != leaf) others.insert(file.cursor_block[2]);
    }
    ASSERT_EQ(others.size(), pool) << "the damaged leaf must have left the cache";
    EXPECT_EQ(search(2, long_key(0), 1), RF_TREE_DAMAGED);
    cache_set_buffers(CACHE_BUFFERS);
}

}  // namespace
