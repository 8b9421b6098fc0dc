// shelfdb as a user runs it: the program, its output, its exit status, the file it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::Shelfdb;
using shelfdb_test::slurp;

TEST_F(Shelfdb, CreateThenInfoShowsTheEmptyCatalogue) {
    const Outcome created = shelfdb("create " + db);
    EXPECT_EQ(created.exit_code, 0);
    EXPECT_EQ(created.out, "");
    EXPECT_EQ(created.err, "");
    const std::string bytes = slurp(db);
    EXPECT_EQ(bytes.size(), 4096u);

    const Outcome info = shelfdb("info " + db);
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_EQ(info.out,
              "root_block: 0\n"
              "tree_height: 1\n"
              "next_free_block: 1\n"
              "next_record: 1\n"
              "block_extent: 3\n"
              "change_counter: 1\n"
              "file_size: 4096\n");
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(slurp(db), bytes);  // info changes nothing
}

TEST_F(Shelfdb, SecondCreateFailsAndKeepsTheFile) {
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    const std::string bytes = slurp(db);
    const Outcome again = shelfdb("create " + db);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "shelfdb: create " + db + ": RF_FILE_EXISTS (-29)\n");
    EXPECT_EQ(slurp(db), bytes);
}

TEST_F(Shelfdb, InfoNamesWhyAFileCannotBeRead) {
    const std::string text = prefix + ".txt";
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Title,Author,Publisher\nDune,Herbert,Chilton\n", f);
    std::fclose(f);
    const Outcome bad = shelfdb("info " + text);
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "shelfdb: open " + text + ": RF_BAD_HEADER (-5)\n");

    const Outcome missing = shelfdb("info " + db);
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "shelfdb: open " + db + ": RF_NOT_FOUND (-1)\n");
    EXPECT_EQ(shelfdb("create no-such-dir/x.db").err, "shelfdb: create no-such-dir/x.db: RF_NOT_FOUND (-1)\n");
}

TEST_F(Shelfdb, WrongCommandLinesExitWithTwo) {
    for (const std::string arguments : {"", "frobnicate x.db", "create", "info", "create a.db b.db"}) {
        const Outcome r = shelfdb(arguments);
        EXPECT_EQ(r.exit_code, 2) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_EQ(r.err.rfind("shelfdb: ", 0), 0u) << arguments << ": " << r.err;
    }
    EXPECT_EQ(shelfdb("create a.db b.db").err, "shelfdb: create takes 1 argument, not 2\nTry 'shelfdb --help'.\n");
    EXPECT_EQ(slurp("a.db"), "");  // nothing was created
}

TEST_F(Shelfdb, HelpListsTheCommands) {
    const Outcome help = shelfdb("--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: shelfdb [--shared] COMMAND"), std::string::npos);
    EXPECT_NE(help.out.find("  --shared "), std::string::npos);
    EXPECT_NE(help.out.find("  create FILE"), std::string::npos);
    EXPECT_NE(help.out.find("  info FILE"), std::string::npos);
}

}  // namespace
