// The grid's count is the tree's: a record count stored with the header that another program left
// stale (it changed the books without writing the header) never shows a row that is not there.
#include <fstream>
#include <iterator>

#include "engine/checksum.h"
#include "engine/hdr.h"
#include "engine/le.h"
#include "session/grid_fixture.h"

namespace {

// Rewrites the stored record count of index `index` in the catalogue's header block, sealed as
// this engine seals it, so that it reads as exact for the header's counter.
void store_count(const char* name, int index, int32_t count) {
    std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t bytes[HDR_STORED_SIZE];
    f.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    uint8_t* area = bytes + HDR_COUNTS;
    ASSERT_EQ(le_get32(area + HDR_COUNTS_STAMP), le_get32(bytes + HDR_CHANGE_COUNTER));
    le_put32(area + HDR_COUNTS_FIRST + 4 * (index - 1), count);
    const uint32_t sum = checksum32(area + HDR_COUNTS_FIRST, HDR_COUNTS_SIZE - HDR_COUNTS_FIRST,
                                    checksum32(area + HDR_COUNTS_STAMP, 4, HDR_COUNTS_SEED));
    le_put32(area + HDR_COUNTS_CHECKSUM, static_cast<int32_t>(sum));
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(GridTest, AStaleStoredCountNeverShowsARowThatIsNotThere) {
    for (const int32_t stale : {7, 5}) {
        SCOPED_TRACE(stale);
        make_catalogue("six.db", six_books());
        store_count("six.db", 1, stale);
        open("six.db");
        EXPECT_EQ(grid.count, 6);
        const std::vector<std::string> titles = column_texts(paint(), column_x(0));
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.back(), "Walden");
        EXPECT_EQ(boxes(), std::vector<std::string>{});
        rf_close(&catalogue);
        Forget_Catalogue();
        std::remove("six.db");
    }
}

}  // namespace
