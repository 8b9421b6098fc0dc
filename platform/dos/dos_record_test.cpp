// The recorder logs what reaches the disk, in order, with where each write went, whichever call
// wrote it, and tells files apart by identity rather than by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_record.h"

namespace {

std::string describe(const std::vector<DosEvent>& log) {
    std::string out;
    for (const DosEvent& e : log) {
        static const char* const kinds[] = {"existing", "open", "add", "remove", "move", "link", "dirsync", "write", "size", "sync"};
        out += std::string(kinds[e.kind]) + "(" + std::to_string(e.file);
        if (!e.name.empty()) out += " " + e.name;
        if (!e.to.empty()) out += ">" + e.to;
        if (e.kind == DOS_EVENT_WRITE || e.kind == DOS_EVENT_SIZE) out += " @" + std::to_string(e.offset);
        if (!e.bytes.empty()) out += " " + std::string(e.bytes.begin(), e.bytes.end());
        out += ") ";
    }
    return out;
}

TEST(DosRecord, LogsWritesSyncsAndNamesInOrder) {
    dos_fault_clear();
    {
        FILE* f = std::fopen("old.bin", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("abc", f);
        std::fclose(f);
    }
    dos_record_start({"old.bin", "absent.bin"});
    const int16_t old = dos_open("old.bin", DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(old, 0);
    ASSERT_EQ(dos_seek(old, 1, DOS_SEEK_SET), 1);
    ASSERT_EQ(dos_write(old, "X", 1), 1);            // at the file position
    ASSERT_EQ(dos_write_at(old, 5, "Y", 1), 1);      // positional
    ASSERT_EQ(dos_sync_data(old), 0);
    ASSERT_EQ(dos_close(old), 0);
    const int16_t made = dos_create_new("new.bin");
    ASSERT_GE(made, 0);
    ASSERT_EQ(dos_write(made, "n", 1), 1);
    DosFaultPlan plan;
    plan.call = DOS_CALL_WRITE;
    plan.nth = 1;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_write(made, "lost", 4), -1);
    ASSERT_EQ(dos_sync_all(made), 0);
    ASSERT_EQ(dos_close(made), 0);
    ASSERT_EQ(dos_rename("new.bin", "old.bin"), 0);
    ASSERT_EQ(dos_sync_directory("old.bin"), 0);
    ASSERT_EQ(dos_delete("old.bin"), 0);
    // The failed write and a refused open leave no trace.
    dos_fault_clear();
    EXPECT_EQ(dos_open("absent.bin", DOS_SHARE_EXCLUSIVE), DOS_FAIL);
    EXPECT_EQ(describe(dos_record_stop()),
              "existing(0 old.bin abc) write(0 @1 X) write(0 @5 Y) sync(0) add(1 new.bin) write(1 @0 n) "
              "sync(1) move(-1 new.bin>old.bin) dirsync(-1) remove(-1 old.bin) ");
    EXPECT_EQ(dos_record_count(), 0u);  // stopped
}

}  // namespace
