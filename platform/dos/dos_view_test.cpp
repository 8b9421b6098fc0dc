// Reads at a position served from a view of the file: what the caller gets is what pread gives,
// whatever another handle or program does to the file meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_view_internal.h"

namespace {

constexpr uint16_t PIECE = 1024;
constexpr int64_t FILE_BYTES = 2 * DOS_VIEW_MIN_FILE;  // a file worth a view

// The byte at `offset` of a file written in generation `g`.
uint8_t byte_at(int64_t offset, int g) { return static_cast<uint8_t>(offset * 7 + offset / PIECE + g * 31); }

class DosView : public ::testing::Test {
protected:
    void SetUp() override {
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bin";
        std::remove(name.c_str());
        dos_fault_clear();
        write_generation(0, FILE_BYTES);
        reader = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
        ASSERT_GE(reader, 0);
        dos_view_allow(reader);
    }
    void TearDown() override {
        dos_fault_clear();
        if (reader >= 0) dos_close(reader);
        std::remove(name.c_str());
    }
    // The whole file, `bytes` long, as generation g, written through a handle of its own.
    void write_generation(int g, int64_t bytes) {
        const int16_t h = name_exists() ? dos_open(name.c_str(), DOS_SHARE_DENY_NONE) : dos_create(name.c_str());
        ASSERT_GE(h, 0);
        std::vector<uint8_t> all(static_cast<size_t>(bytes));
        for (int64_t i = 0; i < bytes; ++i) all[static_cast<size_t>(i)] = byte_at(i, g);
        ASSERT_TRUE(dos_write_all_at(h, 0, all.data(), all.size()));
        ASSERT_EQ(dos_close(h), 0);
    }
    bool name_exists() {
        FILE* f = std::fopen(name.c_str(), "rb");
        if (f != nullptr) std::fclose(f);
        return f != nullptr;
    }
    // Reads every piece of the file in a scattered order, enough times for the handle to get its
    // view; false at the first piece whose bytes are not generation g's.
    bool read_all_pieces(int g, int rounds = 2) {
        const int pieces = static_cast<int>(FILE_BYTES / PIECE);
        std::vector<uint8_t> got(PIECE);
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < pieces; ++i) {
                const int64_t at = static_cast<int64_t>((i * 37) % pieces) * PIECE;
                if (dos_read_at(reader, at, got.data(), PIECE) != PIECE) return false;
                for (int k = 0; k < PIECE; ++k)
                    if (got[static_cast<size_t>(k)] != byte_at(at + k, g)) return false;
            }
        return true;
    }
    std::string name;
    int16_t reader = -1;
};

TEST_F(DosView, AHandleThatReadsMuchOfALargeFileGetsAViewWithTheSameBytes) {
    EXPECT_FALSE(dos_read_viewed(reader));
    ASSERT_TRUE(read_all_pieces(0));
    EXPECT_TRUE(dos_read_viewed(reader));
    // What another handle writes is what the view gives, at once.
    write_generation(1, FILE_BYTES);
    EXPECT_TRUE(read_all_pieces(1, 1));
    // Large reads and reads past the end are pread's: a short count, nothing made up.
    std::vector<uint8_t> tail(3 * PIECE, 0xEE);
    EXPECT_EQ(dos_read_at(reader, FILE_BYTES - PIECE, tail.data(), static_cast<uint16_t>(tail.size())), PIECE);
    EXPECT_EQ(tail[0], byte_at(FILE_BYTES - PIECE, 1));
    EXPECT_EQ(tail[PIECE], 0xEE);
    EXPECT_EQ(dos_read_at(reader, FILE_BYTES, tail.data(), PIECE), 0);
    ASSERT_EQ(dos_close(reader), 0);
    reader = -1;
}

TEST_F(DosView, ASmallFileIsReadWithPreadAlone) {
    ASSERT_EQ(dos_close(reader), 0);
    std::remove(name.c_str());
    const int16_t h = dos_create(name.c_str());
    ASSERT_GE(h, 0);
    dos_view_allow(h);
    std::vector<uint8_t> bytes(static_cast<size_t>(DOS_VIEW_MIN_FILE / 2), 0x5A);
    ASSERT_TRUE(dos_write_all_at(h, 0, bytes.data(), bytes.size()));
    uint8_t got[PIECE];
    for (int i = 0; i < 4 * DOS_VIEW_AFTER_READS; ++i)
        ASSERT_EQ(dos_read_at(h, (i % 100) * PIECE, got, PIECE), PIECE);
    EXPECT_FALSE(dos_read_viewed(h));
    reader = h;
}

// Another program cuts the file short under the view and later writes it longer again: every read
// says what the file holds at that moment, and the process lives on.
TEST_F(DosView, AFileCutShortUnderTheViewReadsAsPreadWouldAndThenGrowsAgain) {
    ASSERT_TRUE(read_all_pieces(0));
    ASSERT_TRUE(dos_read_viewed(reader));
    ASSERT_EQ(::truncate(name.c_str(), FILE_BYTES / 4), 0);
    std::vector<uint8_t> got(PIECE, 0xEE);
    const int64_t gone = FILE_BYTES / 2;
    EXPECT_EQ(dos_read_at(reader, gone, got.data(), PIECE), 0);
    EXPECT_EQ(got[0], 0xEE);
    EXPECT_EQ(dos_read_at(reader, FILE_BYTES / 4 - PIECE / 2, got.data(), PIECE), PIECE / 2);
    EXPECT_EQ(dos_read_at(reader, 0, got.data(), PIECE), PIECE);
    EXPECT_EQ(got[5], byte_at(5, 0));
    write_generation(2, FILE_BYTES);
    EXPECT_TRUE(read_all_pieces(2, 1));
}

TEST_F(DosView, AHandleNotAllowedAViewReadsWithPreadAlone) {
    const int16_t other = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    ASSERT_GE(other, 0);
    uint8_t got[PIECE];
    for (int i = 0; i < 4 * DOS_VIEW_AFTER_READS; ++i) ASSERT_EQ(dos_read_at(other, (i % 400) * PIECE, got, PIECE), PIECE);
    EXPECT_FALSE(dos_read_viewed(other));
    ASSERT_EQ(dos_close(other), 0);
}

TEST_F(DosView, PlannedFaultsHitViewedReadsAsTheyHitPreads) {
    ASSERT_TRUE(read_all_pieces(0));
    ASSERT_TRUE(dos_read_viewed(reader));
    std::vector<uint8_t> got(PIECE, 0xEE);
    DosFaultPlan plan;
    plan.call = DOS_CALL_READ;
    plan.nth = 2;
    plan.kind = DOS_FAULT_FAIL;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_read_at(reader, 0, got.data(), PIECE), PIECE);
    EXPECT_EQ(dos_read_at(reader, PIECE, got.data(), PIECE), -1);
    plan.nth = 1;
    plan.kind = DOS_FAULT_SHORT;
    dos_fault_plan(plan);
    std::fill(got.begin(), got.end(), 0xEE);
    EXPECT_EQ(dos_read_at(reader, PIECE, got.data(), PIECE), PIECE / 2);
    EXPECT_EQ(got[PIECE / 2 - 1], byte_at(PIECE + PIECE / 2 - 1, 0));
    EXPECT_EQ(got[PIECE / 2], 0xEE);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), 1);
}

// The process catches SIGBUS for the copies from views only: any other SIGBUS still ends it.
TEST_F(DosView, ABusErrorElsewhereStillEndsTheProcess) {
    ASSERT_TRUE(read_all_pieces(0));
    ASSERT_TRUE(dos_read_viewed(reader));
    EXPECT_DEATH(raise(SIGBUS), "");
}

}  // namespace
