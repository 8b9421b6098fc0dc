// Side files: whatever stands at the name of a catalogue's journal or position file that is not a
// regular file with one name (a symbolic or hard link to another file, a pipe, a directory) is
// never written through, opened in a way that waits, or replaced; it is reported once, and the
// catalogue keeps working (without a position file; without changes when it is the journal).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/journal_fixture.h"
#include "engine/pos_file.h"

namespace {

using test_support::file_bytes;
using test_support::file_exists;
using test_support::write_bytes;

enum Kind { SYMLINK, HARD_LINK, FIFO, DIRECTORY };
struct Case {
    const char* what;
    Kind kind;
    const char* suffix;  // the side file's name after the catalogue's
    const char* report;  // what is reported, after the side file's name; nullptr: nothing
};

class SideFiles : public test_support::JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        victim = name + ".victim";
    }
    void TearDown() override {
        JournalTest::TearDown();
        remove_thing(planted);
        std::remove(victim.c_str());
        pos_file_delete(name.c_str());
    }
    static void remove_thing(const std::string& path) {
        if (path.empty()) return;
        if (rmdir(path.c_str()) != 0) unlink(path.c_str());
    }
    // Puts the thing of `kind` at `path`; a link leads to `victim`.
    void plant(Kind kind, const std::string& path) {
        planted = path;
        remove_thing(path);
        switch (kind) {
            case SYMLINK: ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); break;
            case HARD_LINK: ASSERT_EQ(link(victim.c_str(), path.c_str()), 0); break;
            case FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
            case DIRECTORY: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
        }
    }
    static bool still(Kind kind, const std::string& path) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return false;
        switch (kind) {
            case SYMLINK: return S_ISLNK(st.st_mode);
            case HARD_LINK: return S_ISREG(st.st_mode) && st.st_nlink == 2;
            case FIFO: return S_ISFIFO(st.st_mode);
            case DIRECTORY: return S_ISDIR(st.st_mode);
        }
        return false;
    }
    int16_t add(const std::string& c) { return JournalTest::add(c, "note of " + c); }
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        char text[RF_FILE_NAME_SIZE + 128];
        while (rf_take_side_report(text, sizeof text)) out.push_back(text);
        return out;
    }
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        for (int16_t r = rf_step(&file, 1, RF_FIRST); r == RF_OK; r = rf_step(&file, 1, RF_NEXT)) out.push_back(file.op_key);
        return out;
    }

    std::string victim;
    std::string planted;
};

TEST_F(SideFiles, WhatIsNotOurFileIsLeftAloneAndReportedOnce) {
    const Case cases[] = {
        {"symlink as positions-new", SYMLINK, "-positions-new", " is a symbolic link; ignored"},
        {"hard link as positions-new", HARD_LINK, "-positions-new",
         " is a file with more than one name (a hard link); ignored"},
        {"fifo as positions-new", FIFO, "-positions-new", " is not a regular file; ignored"},
        {"symlink as positions", SYMLINK, "-positions", " is a symbolic link; ignored"},
        {"hard link as positions", HARD_LINK, "-positions", " is a file with more than one name (a hard link); ignored"},
        {"fifo as positions", FIFO, "-positions", " is not a regular file; ignored"},
        // Reported once per run: what the pipe's report already said is not said again.
        {"directory as positions", DIRECTORY, "-positions", nullptr},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports();
        const std::vector<uint8_t> victim_bytes(300, 'v');
        write_bytes(victim, victim_bytes);
        ASSERT_EQ(rf_close(&file), RF_OK);
        pos_file_delete(name.c_str());
        ASSERT_EQ(reopen(), RF_OK);
        const std::string side = name + c.suffix;
        plant(c.kind, side);
        // Each close keeps the summaries in use; the next opener reads them back.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(add("k" + std::to_string(made++)), RF_OK);
            int32_t count = 0;
            ASSERT_EQ(rf_count(&file, 1, &count), RF_OK);
            ASSERT_EQ(rf_position(&file, 1, count - 1), RF_OK);
            ASSERT_EQ(rf_close(&file), RF_OK);
            ASSERT_EQ(reopen(), RF_OK);
            ASSERT_EQ(rf_position(&file, 1, 0), RF_OK);
        }
        EXPECT_EQ(file_bytes(victim), victim_bytes);
        EXPECT_TRUE(still(c.kind, side));
        EXPECT_EQ(reports(), c.report == nullptr ? std::vector<std::string>{} : std::vector<std::string>{side + c.report});
        remove_thing(side);
        planted.clear();
    }
}

// A journal that cannot be made safely: the catalogue opens and reads, every change is refused and
// changes nothing, and once the thing is moved away changes work again.
TEST_F(SideFiles, AJournalThatCannotBeMadeSafelyRefusesChanges) {
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    const Kind kinds[] = {SYMLINK, HARD_LINK, FIFO, DIRECTORY};
    const char* causes[] = {" is a symbolic link", " is a file with more than one name (a hard link)",
                            " is not a regular file", " is not a regular file"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(causes[k]);
        reports();
        const std::vector<uint8_t> victim_bytes(300, 'v');
        write_bytes(victim, victim_bytes);
        plant(kinds[k], journal);
        const auto before = file_bytes(name);
        ASSERT_EQ(reopen(), RF_OK);
        EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});
        EXPECT_EQ(add("bravo"), RF_UNSAFE_JOURNAL);
        EXPECT_EQ(add("charlie"), RF_UNSAFE_JOURNAL);
        EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_EQ(file_bytes(name), before);
        EXPECT_EQ(file_bytes(victim), victim_bytes);
        EXPECT_TRUE(still(kinds[k], journal));
        // Said once per run: the directory's reports are the pipe's, already made.
        const std::vector<std::string> said =
            kinds[k] == DIRECTORY ? std::vector<std::string>{}
                                  : std::vector<std::string>{journal + causes[k] + "; left alone",
                                                             journal + causes[k] +
                                                                 "; left alone, and changes are refused until it is moved away"};
        EXPECT_EQ(reports(), said);
        remove_thing(journal);
        planted.clear();
    }
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(add("bravo"), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo"}));
}

// A journal being made that a process which is gone left (a crash between its making and its
// rename) is removed when the next journal is made; a live maker's, a link, a pipe, another
// catalogue's and a name that is not quite one stay.
TEST_F(SideFiles, AJournalLeftHalfMadeByAProcessThatIsGoneIsRemoved) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), alive = std::to_string(getppid());
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::remove(journal.c_str());
    const std::vector<uint8_t> half(100, 'j');
    write_bytes(victim, std::vector<uint8_t>(300, 'v'));
    const std::string leftover = journal + "." + gone + ".new";
    write_bytes(leftover, half);
    struct Kept {
        std::string path;
        Kind kind;   // the thing planted there, unless
        bool plain;  // it is a regular file of one name
    };
    const std::vector<Kept> kept = {
        {journal + "." + alive + ".new", SYMLINK, true},
        {journal + "." + gone + "x.new", SYMLINK, true},
        {journal + ".." + gone + ".new", SYMLINK, true},
        {name + ".other-journal." + gone + ".new", SYMLINK, true},
        {journal + "." + gone + "0.new", SYMLINK, false},
        {journal + "." + gone + "00.new", HARD_LINK, false},
        {journal + "." + gone + "000.new", FIFO, false},
    };
    for (const Kept& k : kept) {
        if (k.plain) write_bytes(k.path, half);
        else plant(k.kind, k.path);
    }
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_FALSE(file_exists(leftover));
    for (const Kept& k : kept) {
        EXPECT_TRUE(k.plain ? file_bytes(k.path) == half : still(k.kind, k.path)) << k.path;
        remove_thing(k.path);
    }
    EXPECT_EQ(file_bytes(victim), std::vector<uint8_t>(300, 'v'));
    planted.clear();
}

}  // namespace
