// Searches inside a change may start from the leaf their index reached last: entries must land where
// a descent from the root puts them, whatever order the keys come in, in batches and out of them.
// (A change of a batch given up after its splits: engine/undo_test.cpp.)
#include <set>
#include <tuple>

#include "engine/ix_test_support.h"

namespace {

using ix_test::Seen;
using ix_test::PrintTo;

using Entry = std::tuple<int, std::string, int32_t>;

class LeafHints : public ix_test::TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        create();
    }
    // Walks the tree and compares it with the entries stored, each with no data.
    void expect_tree(const std::set<Entry>& stored) {
        std::vector<Seen> want;
        for (const auto& [index, key, record] : stored) want.push_back(Seen{index, key, record, LAST_PIECE, ""});
        EXPECT_EQ(ix_test::first_difference(walk_forward(), want), "");
        EXPECT_EQ(check_text().rfind("ok", 0), 0u) << check_text();
    }
};

// Keys that fall at a leaf's first slot, past its last one, between two of its entries, and in two
// indexes whose entries share leaves: each order reaches leaves through both edges.
TEST_F(LeafHints, EntriesLandInTreeOrderWhateverOrderTheKeysComeIn) {
    struct Case {
        const char* name;
        int (*key_of)(int n, int count);
    };
    const Case cases[] = {
        {"ascending", [](int n, int) { return n; }},
        {"descending", [](int n, int count) { return count - 1 - n; }},
        {"from both ends", [](int n, int count) { return n % 2 == 0 ? n / 2 : count - 1 - n / 2; }},
        {"strided", [](int n, int count) { return (n * 37) % count; }},
    };
    constexpr int COUNT = 400;
    int32_t record = 1;
    std::set<Entry> stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool batch = c.key_of == cases[1].key_of || c.key_of == cases[3].key_of;
        if (batch) {
            ASSERT_EQ(rf_begin_batch(&file), RF_OK);
        }
        for (int n = 0; n < COUNT; ++n) {
            const int k = c.key_of(n, COUNT);
            // Long keys, so that leaves split often; index 2's keys interleave with index 1's last ones.
            const std::string key = std::string(c.name) + ix_test::long_key(k).substr(0, 60);
            const int16_t index = static_cast<int16_t>(n % 3 == 0 ? 2 : 1);
            ASSERT_EQ(store(index, key, record), 0) << n;
            stored.insert(Entry{index, key, record});
            ++record;
        }
        if (batch) {
            ASSERT_EQ(rf_end_batch(&file), RF_OK);
        }
        expect_tree(stored);
    }
}

}  // namespace
