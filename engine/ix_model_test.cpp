// Random stores and removals against an in-memory ordered model of the tree.
#include <map>
#include <random>
#include <tuple>

#include "engine/ix_test_support.h"
#include "engine/search.h"

namespace {

using ix_test::Seen;
using ix_test::PrintTo;

// Orders by index, then text, then record, which is the order the tree's own comparison gives.
// std::string compares its characters as unsigned bytes and puts a prefix first, so "ab" comes
// before "abc" in both.
struct Key {
    int index;
    std::string text;  // compared as unsigned bytes, as the tree does
    int32_t record;
    bool operator<(const Key& o) const {
        return std::tie(index, text, record) < std::tie(o.index, o.text, o.record);
    }
};

// Groups stored under one key and record: several only for identical data-less entries (mode 3).
using Model = std::map<Key, std::vector<std::string>>;

// Holds the random source and the helpers that turn the model into the entries a walk of the tree
// must show. The seed is fixed, so a failing batch comes back on the next run with the same
// standard library.
class IxModel : public ix_test::TreeTest {
protected:
    std::mt19937 rng{20261220};

    // Both bounds are inclusive: pick(0, 9) has ten outcomes.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::string random_key() {
        // Mostly short keys over few letters so that keys repeat; some long ones and high bytes.
        const int shape = pick(0, 9);
        // Six shapes in ten give at most three letters out of four, only 1 + 4 + 16 + 64 = 85
        // different texts, so stores often meet a key that is already there. The empty key is one
        // of them.
        const int length = shape < 6 ? pick(0, 3) : shape < 9 ? pick(4, 30) : pick(90, MAX_KEY_TEXT);
        std::string s;
        // Shape 8 draws from 1 to 255 and leaves out 0, because a zero byte ends the key text in
        // an entry.
        for (int i = 0; i < length; ++i)
            s += shape == 8 ? static_cast<char>(pick(1, 255)) : static_cast<char>(pick('a', 'd'));
        return s;
    }
    std::string random_data() {
        const int shape = pick(0, 3);
        // An entry's length is a single byte that also covers key, record and piece, so 251 bytes
        // or more cannot fit in one entry. Half of the draws therefore make groups of several
        // pieces.
        const int length = shape == 0 ? 0 : shape == 1 ? pick(1, 250) : pick(251, 2000);
        std::string s(static_cast<size_t>(length), '\0');
        for (char& c : s) c = static_cast<char>(pick(0, 255));
        return s;
    }

    // The model's entries in tree order, pieces cut as the store cuts them.
    static std::vector<Seen> expected(const Model& m) {
        std::vector<Seen> out;
        for (const auto& [key, groups] : m)
            for (const std::string& data : groups) {
                // Key and data share one entry, so a longer key leaves less room for data in its
                // pieces.
                const size_t room = static_cast<size_t>(PIECE_ROOM_BASE - 1 - static_cast<int>(key.text.size()));
                // The cutting loop would not run for empty data, yet such a group still has one
                // entry, numbered 0 and marked as the last.
                if (data.empty()) {
                    out.push_back(Seen{key.index, key.text, key.record, LAST_PIECE, ""});
                    continue;
                }
                // With a room of 200, 450 bytes become pieces 0, 1 and 2 of 200, 200 and 50 bytes,
                // the flag on piece 2. Exactly 400 bytes give two pieces and no empty third, since
                // the test for the last one is <=.
                for (size_t at = 0, n = 0; at < data.size(); at += room, ++n) {
                    const bool last = data.size() - at <= room;
                    out.push_back(Seen{key.index, key.text, key.record,
                                       static_cast<int>(n | (last ? LAST_PIECE : 0)), data.substr(at, room)});
                }
            }
        return out;
    }
};

TEST_F(IxModel, RandomStoresAndRemovalsMatchTheModel) {
    create();
    const int16_t indexes[] = {1, 2, 5, RF_DATA_INDEX};
    Model model;
    int stored = 0;
    for (int batch = 0; batch < 40; ++batch) {
        // Cursors 3, 4 and 6 stand on chosen entries; the batch leaves those entries alone and the
        // cursors must still designate them afterwards.
        std::vector<std::pair<int16_t, Key>> sentinels;
        // These numbers differ from 1, 2 and 5, whose own cursors are moved by the removals at a
        // cursor further down. In the first batch the model is empty and no sentinel is set.
        for (int16_t c : {int16_t{3}, int16_t{4}, int16_t{6}}) {
            if (model.empty()) break;
            auto it = model.begin();
            std::advance(it, pick(0, static_cast<int>(model.size()) - 1));
            ASSERT_EQ(search(static_cast<int16_t>(it->first.index), it->first.text, it->first.record, 0, c), 0);
            sentinels.push_back({c, it->first});
        }
        auto protected_key = [&](const Key& k) {
            // Two keys are the same when neither sorts before the other, so operator< is enough.
            for (const auto& s : sentinels)
                if (!(s.second < k) && !(k < s.second)) return true;
            return false;
        };

        for (int op = 0; op < 100; ++op) {
            const int16_t index = indexes[pick(0, 3)];
            // Braces evaluate their parts from left to right, which keeps the order of the random
            // draws fixed.
            Key k{index, random_key(), pick(-3, 40)};
            const int what = pick(0, 9);
            auto it = model.find(k);
            const bool present = it != model.end();
            if (protected_key(k)) continue;
            if (what <= 4) {  // mode 4
                const std::string data = random_data();
                ASSERT_EQ(store(index, k.text, k.record, data, IX_INSERT_UNLESS_PRESENT), present ? -1 : 0);
                // The comma keeps both steps under the if, so a refused store changes neither the
                // model nor the count.
                if (!present) model[k].push_back(data), ++stored;
            } else if (what == 5) {  // mode 3: new keys, or a second identical data-less entry
                // A key gets a second group only when its first is empty, and the new one is empty
                // too. Groups sharing a key are thus identical, and it does not matter which of
                // them a removal takes.
                if (present && !it->second.front().empty()) continue;
                const std::string data = present ? std::string() : random_data();
                ASSERT_EQ(store(index, k.text, k.record, data, IX_INSERT), 0);
                model[k].push_back(data), ++stored;
            } else if (what == 6) {  // mode 1
                // Replacing one of several identical groups would leave unequal groups under one
                // key and break that rule.
                if (present && it->second.size() > 1) continue;
                const std::string data = random_data();
                ASSERT_EQ(store(index, k.text, k.record, data, IX_REPLACE), present ? 0 : -1);
                if (present) it->second.front() = data;
            } else if (what <= 8) {  // removal by key
                ASSERT_EQ(remove(index, k.text, k.record), present ? 0 : -1);
                if (present) {
                    it->second.pop_back();
                    // A key without groups must go, because `present` and the calls of front()
                    // rely on at least one group per key.
                    if (it->second.empty()) model.erase(it);
                }
            } else if (!model.empty()) {  // removal at a cursor
                auto victim = model.begin();
                std::advance(victim, pick(0, static_cast<int>(model.size()) - 1));
                if (protected_key(victim->first)) continue;
                ASSERT_EQ(search(static_cast<int16_t>(victim->first.index), victim->first.text,
                                 victim->first.record),
                          0);
                // ix_remove_current gets no index argument: op_index tells it which cursor's entry
                // to take out.
                file.op_index = static_cast<int16_t>(victim->first.index);
                ASSERT_EQ(ix_remove_current(&file), 0);
                victim->second.pop_back();
                if (victim->second.empty()) model.erase(victim);
            }
        }

        // Stores and removals around a sentinel may have moved its entry to another slot or block,
        // so the cursor is read again and compared by content.
        for (const auto& [c, key] : sentinels) {
            file.op_index = c;
            ASSERT_EQ(ix_current(&file), 0) << "batch " << batch;
            const Seen s = found();
            EXPECT_EQ(std::tie(s.index, s.key, s.record), std::tie(key.index, key.text, key.record))
                << "cursor " << c << " lost its entry in batch " << batch;
            // The cursor must also still be on the group's first piece, not on a later one with
            // the same key and record.
            EXPECT_EQ(s.piece & PIECE_NUMBER_MASK, 0);
        }

        const std::vector<Seen> want = expected(model);
        ASSERT_EQ(ix_test::first_difference(walk_forward(), want), "") << "forward, batch " << batch;
        // The backward walk is compared separately because it follows the left sibling links,
        // which a forward walk does not prove right.
        std::vector<Seen> back = walk_backward();
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(ix_test::first_difference(back, want), "") << "backward, batch " << batch;
        ASSERT_EQ(check_text().substr(0, 3), "ok:") << check_text();

        // Gathered data equals what was stored, for a sample of groups.
        char buffer[MAX_DATA_LENGTH];
        int sampled = 0;
        for (const auto& [key, groups] : model) {
            // Takes keys 0, 7, 14 and so on in model order.
            if (sampled++ % 7 != 0) continue;
            ASSERT_EQ(rec_search(&file, static_cast<int16_t>(key.index), key.text.c_str(), key.record, buffer,
                                 sizeof buffer),
                      0);
            // Data may contain zero bytes, so the string is built from data_length. front() stands
            // for the whole key, since several groups under one key are all empty.
            ASSERT_EQ(std::string(buffer, static_cast<size_t>(file.data_length)), groups.front());
        }
    }
    // These two guard the test itself: enough stores must have succeeded, and a height above 2
    // means there were internal nodes below the root.
    EXPECT_GT(stored, 1000);
    EXPECT_GT(file.tree_height, 2);

    // The file as left on disk reads back the same.
    const std::vector<Seen> want = expected(model);
    // Closing and opening again makes the last walk depend on what reached the file, not on state
    // kept in the handle.
    ASSERT_EQ(rf_close(&file), 0);
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), 0);
    EXPECT_EQ(ix_test::first_difference(walk_forward(), want), "");
    EXPECT_EQ(check_text().substr(0, 3), "ok:");
}

}  // namespace
