// shelfdb as a user runs it: the program, its output, its exit status, the file it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "books/book_fixture.h"
#include "books/book_record.h"
#include "engine/node.h"
#include "engine/rf.h"
#include "shelflog_version.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::Shelfdb;
using shelfdb_test::slurp;
using shelfdb_test::spill;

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
              "books: 0\n"
              "blocks: 1 of 32767 used (0.0% full)\n"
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

// Every command that opens a catalogue names the same cause, from the file itself, with exit code 4.
TEST_F(Shelfdb, EveryCommandNamesWhyACatalogueCannotBeOpened) {
    const std::string csv = prefix + ".csv";
    spill(csv, "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\nDune,,,,,,,\r\n");
    const std::string dir = prefix + ".dir", text = prefix + ".txt", empty = prefix + ".empty", cut = prefix + ".cut";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    spill(text, "Title,Author,Publisher\nDune,Herbert,Chilton\n");
    spill(empty, "");
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    spill(cut, slurp(db).substr(0, 1500));  // a catalogue's header block, cut short
    const struct {
        std::string file, cause;
    } cases[] = {
        {prefix + ".none", "no such file"},
        {dir, "is a directory"},
        {text, "not a catalogue"},
        {empty, "not a catalogue (the file is empty)"},
        {cut, "damaged: RF_BAD_HEADER (-5)"},
    };
    const std::string commands[] = {"info F", "list F", "find F x", "export F", "check F", "dump F",
                                    "import F " + csv};
    for (const auto& c : cases) {
        for (std::string command : commands) {
            command.replace(command.find(" F") + 1, 1, c.file);
            if (c.file == prefix + ".none" && command.rfind("import", 0) == 0) continue;  // import creates it
            const Outcome r = shelfdb(command);
            EXPECT_EQ(r.exit_code, 4) << command;
            EXPECT_EQ(r.out, "") << command;
            EXPECT_EQ(r.err, "shelfdb: open " + c.file + ": " + c.cause + "\n") << command;
        }
    }
    rmdir(dir.c_str());
    for (const std::string& f : {empty, cut}) std::remove(f.c_str());

    // A file that another program holds open.
    RecordFile held{};
    char buffer[400];
    ASSERT_EQ(rf_open(&held, db.c_str(), buffer, sizeof buffer), RF_OK);
    // Shared access is refused by a file held exclusively as well, an import's too (which waits
    // only for a file that another import is still making).
    for (const std::string command : {"info ", "export ", "import ", "--shared import ", "--shared list "}) {
        const Outcome r = shelfdb(command + db + (command.find("import") != std::string::npos ? " " + csv : ""));
        EXPECT_EQ(r.exit_code, 4) << command;
        EXPECT_EQ(r.err, "shelfdb: open " + db + ": in use by another program\n") << command;
    }
    ASSERT_EQ(rf_close(&held), RF_OK);

    // A file this user may not read; run as an unprivileged user when the test runs as root.
    ASSERT_EQ(chmod(db.c_str(), 0), 0);
    const std::string as_user = geteuid() != 0 ? "" : access("/usr/bin/setpriv", X_OK) == 0
                                                           ? "--reuid=65534 --regid=65534 --clear-groups "
                                                           : "skip";
    if (as_user != "skip") {
        for (const std::string command : {"info ", "list ", "import "}) {
            const Outcome r = as_user.empty() ? shelfdb(command + db + (command == "import " ? " " + csv : ""))
                                              : shelfdb_as(as_user, command + db + (command == "import " ? " " + csv : ""));
            EXPECT_EQ(r.exit_code, 4) << command;
            EXPECT_EQ(r.err, "shelfdb: open " + db + ": permission denied\n") << command;
        }
    }
    chmod(db.c_str(), 0644);

    EXPECT_EQ(shelfdb("create " + dir + "/x.db").err, "shelfdb: create " + dir + "/x.db: no such directory\n");
}

// A catalogue the user may only read is read by every command that only reads, and left as it was.
TEST_F(Shelfdb, AReadOnlyCatalogueCanBeReadNotChanged) {
    const std::string csv = prefix + ".csv";
    spill(csv, "Title,Author Last\r\ndune,herbert\r\nemma,austen\r\n");
    ASSERT_EQ(shelfdb("import " + db + " " + csv).exit_code, 0);
    ASSERT_EQ(chmod(db.c_str(), 0444), 0);
    const std::string bytes = slurp(db);
    // As root every file is writable: the commands then run as an unprivileged user.
    const std::string user = geteuid() != 0 ? "" : "--reuid=65534 --regid=65534 --clear-groups ";
    if (!user.empty() && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root";
    const struct {
        std::string command, out_start;
    } reads[] = {
        {"info ", "books: 2\n"},
        {"list ", "Record\tTitle\t"},
        {"find ", ""},
        {"export --format json ", ""},
        {"check ", "ok: "},
        {"dump ", "1 \"Dune\""},
    };
    for (const auto& r : reads) {
        std::string command = r.command + db;
        if (r.command == "find ") command += " emma";
        if (r.command == "export --format json ") command = "export " + db + " --format json";
        const Outcome o = shelfdb_as(user, command);
        EXPECT_EQ(o.exit_code, 0) << command << ": " << o.err;
        EXPECT_EQ(o.out.substr(0, r.out_start.size()), r.out_start) << command;
    }
    EXPECT_NE(shelfdb_as(user, "find " + db + " EMM --field title").out.find("\tEmma\tAusten\t"), std::string::npos);
    EXPECT_EQ(shelfdb_as(user, "export " + db + " --format json").out,
              "[\n  {\"Title\": \"Dune\", \"Author Last\": \"Herbert\", \"Author First\": \"\", \"Publisher\": \"\", "
              "\"Subject\": \"\", \"Total Pages\": 0, \"Location\": \"\", \"Comments\": \"\"},\n"
              "  {\"Title\": \"Emma\", \"Author Last\": \"Austen\", \"Author First\": \"\", \"Publisher\": \"\", "
              "\"Subject\": \"\", \"Total Pages\": 0, \"Location\": \"\", \"Comments\": \"\"}\n]\n");
    const Outcome import = shelfdb_as(user, "import " + db + " " + csv);
    EXPECT_EQ(import.exit_code, 4);
    EXPECT_EQ(import.err, "shelfdb: open " + db + ": permission denied (the file is read-only)\n");
    EXPECT_EQ(slurp(db), bytes);
    chmod(db.c_str(), 0644);
}

// A crash leaves a committed change in the journal: a command that only reads reports that the
// catalogue needs recovery and writes nothing, whether or not its user may write the file; the next
// opener that may write (the program) applies it.
TEST_F(Shelfdb, ACatalogueLeftByACrashNeedsRecovery) {
    const std::string crashed = prefix + ".crashed", live = prefix + ".live";
    ASSERT_EQ(mkdir(crashed.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(live.c_str(), 0755), 0);
    const std::string name = "/books.db", before = crashed + name, after = live + name;
    ASSERT_EQ(shelfdb("create " + after).exit_code, 0);
    spill(before, slurp(after));
    // One book added and committed; the journal is taken before the close, as a crash would leave
    // it, beside the catalogue as it was before the book's blocks reached their place.
    RecordFile file{};
    char work[400];
    ASSERT_EQ(rf_open(&file, after.c_str(), work, sizeof work), RF_OK);
    char title[41] = "Dune";
    FieldDesc fields[] = {{'S', 'S', 'D', 41, 1, title}, {'E', 'N', 'N', 0, 0, nullptr}};
    ASSERT_GE(rf_add(&file, fields), 0);
    spill(before + "-journal", slurp(after + "-journal"));
    ASSERT_EQ(rf_close(&file), RF_OK);
    const std::string catalogue = slurp(before), journal = slurp(before + "-journal");
    const std::string said = "shelfdb: open " + before +
                             ": needs recovery: a crash left changes in its journal to apply first; a command that "
                             "changes the catalogue (or the program) applies them, with write access to the file and "
                             "its folder\n";

    for (const bool read_only : {true, false}) {
        ASSERT_EQ(chmod(before.c_str(), read_only ? 0444 : 0644), 0);
        const std::string user = !read_only || geteuid() != 0 ? "" : "--reuid=65534 --regid=65534 --clear-groups ";
        if (read_only && !user.empty() && access("/usr/bin/setpriv", X_OK) != 0) continue;
        for (const std::string command : {"info ", "list ", "check ", "export ", "dump "}) {
            const Outcome r = shelfdb_as(user, command + before);
            EXPECT_EQ(r.exit_code, 4) << command;
            EXPECT_EQ(r.err, said) << command;
            EXPECT_EQ(slurp(before), catalogue) << command;
            EXPECT_EQ(slurp(before + "-journal"), journal) << command;
        }
    }
    ASSERT_EQ(rf_open(&file, before.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(file.journal_found, RF_JOURNAL_APPLIED);
    ASSERT_EQ(rf_close(&file), RF_OK);
    const Outcome recovered = shelfdb("info " + before);
    EXPECT_EQ(recovered.exit_code, 0) << recovered.err;
    EXPECT_EQ(recovered.out.substr(0, 9), "books: 1\n");
    EXPECT_EQ(shelfdb("check " + before).exit_code, 0);
    for (const std::string& f : {before, before + "-journal", after, after + "-journal"}) std::remove(f.c_str());
    rmdir(crashed.c_str());
    rmdir(live.c_str());
}

// A pipe or a directory where a side file goes never makes a command wait or fail: it is left
// alone and named once; the catalogue works without a position file, and without a journal only
// for reading (a change is refused, the file untouched).
TEST_F(Shelfdb, SideFilesThatAreNotFilesAreLeftAloneAndNamed) {
    const std::string csv = prefix + ".csv", positions = db + "-positions", journal = db + "-journal";
    spill(csv, "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\n"
               "Dune,Herbert,Frank,,,,,\r\nEmma,Austen,Jane,,,,,\r\n");
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    ASSERT_EQ(mkfifo(positions.c_str(), 0644), 0);
    const Outcome imported = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(imported.err, "shelfdb: " + positions + " is not a regular file; ignored\n");
    const Outcome listed = shelfdb("list " + db);
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_NE(listed.out.find("Dune"), std::string::npos);
    EXPECT_NE(listed.out.find("Emma"), std::string::npos);
    struct stat st;
    EXPECT_TRUE(lstat(positions.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    unlink(positions.c_str());

    for (const bool fifo : {true, false}) {
        ASSERT_EQ(fifo ? mkfifo(journal.c_str(), 0644) : mkdir(journal.c_str(), 0755), 0);
        const std::string said = "shelfdb: " + journal + " is not a regular file; left alone\n";
        for (const std::string command : {"info ", "check "}) {
            const Outcome r = shelfdb(command + db);
            EXPECT_EQ(r.exit_code, 0) << command << r.err;
            EXPECT_EQ(r.err, said) << command;
        }
        const std::string before = slurp(db);
        const Outcome refused = shelfdb("import " + db + " " + csv);
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_NE(refused.err.find("shelfdb: " + journal +
                                   " is not a regular file; left alone, and changes are refused until it is moved away\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("its journal cannot be made safely, so no change is made (RF_UNSAFE_JOURNAL -34)"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(slurp(db), before);
        EXPECT_TRUE(lstat(journal.c_str(), &st) == 0 && (fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)));
        if (fifo) unlink(journal.c_str());
        else rmdir(journal.c_str());
    }
    std::remove(positions.c_str());
}

// A text file with a journal beside it that names it (as a crash of a catalogue of that name would
// leave one): nothing is ever written into the text, by any command; it is not a catalogue.
TEST_F(Shelfdb, AJournalBesideAFileThatIsNoCatalogueIsNeverApplied) {
    const std::string notes = prefix + ".txt", journal = notes + "-journal";
    ASSERT_EQ(shelfdb("create " + notes).exit_code, 0);
    RecordFile file{};
    char work[400];
    ASSERT_EQ(rf_open(&file, notes.c_str(), work, sizeof work), RF_OK);
    char title[41] = "Dune";
    FieldDesc fields[] = {{'S', 'S', 'D', 41, 1, title}, {'E', 'N', 'N', 0, 0, nullptr}};
    ASSERT_GE(rf_add(&file, fields), 0);
    const std::string left = slurp(journal);
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::string text;
    for (int line = 0; line < 400; ++line) text += "line " + std::to_string(line) + " of some notes\n";
    spill(notes, text);
    spill(journal, left);
    spill(prefix + ".csv", "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\nEmma,,,,,,,\r\n");
    for (const std::string command : {"info ", "check ", "import "}) {
        const Outcome r = shelfdb(command + notes + (command == "import " ? " " + prefix + ".csv" : ""));
        EXPECT_EQ(r.exit_code, 4) << command;
        EXPECT_EQ(r.err, "shelfdb: open " + notes + ": not a catalogue\n") << command;
        EXPECT_EQ(slurp(notes), text) << command;
        EXPECT_EQ(slurp(journal), left) << command;
    }
    std::remove(journal.c_str());
}

// Two catalogues of one name in two folders: the journal a crash left beside one, copied beside
// the other, is never applied there; both files stay as they are, and info and check say so.
TEST_F(Shelfdb, AnotherCataloguesJournalIsLeftAlone) {
    const std::string a = prefix + ".A", b = prefix + ".B";
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    const std::string ours = a + "/books.db", theirs = b + "/books.db";
    ASSERT_EQ(shelfdb("create " + ours).exit_code, 0);
    ASSERT_EQ(shelfdb("create " + theirs).exit_code, 0);
    RecordFile file{};
    char work[400];
    char title[41] = "Dune";
    FieldDesc fields[] = {{'S', 'S', 'D', 41, 1, title}, {'E', 'N', 'N', 0, 0, nullptr}};
    for (const std::string& db : {ours, theirs}) {
        ASSERT_EQ(rf_open(&file, db.c_str(), work, sizeof work), RF_OK);
        ASSERT_GE(rf_add(&file, fields), 0);
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
    ASSERT_EQ(rf_open(&file, ours.c_str(), work, sizeof work), RF_OK);
    std::snprintf(title, sizeof title, "%s", "Emma");
    ASSERT_GE(rf_add(&file, fields), 0);
    const std::string journal = slurp(ours + "-journal");
    ASSERT_EQ(rf_close(&file), RF_OK);
    spill(theirs + "-journal", journal);
    const std::string before = slurp(theirs);
    for (const std::string command : {"info ", "check "}) {
        const Outcome r = shelfdb(command + theirs);
        EXPECT_EQ(r.exit_code, 0) << command << r.err;
        EXPECT_EQ(r.err, "shelfdb: " + theirs + ": a journal beside it belongs to another file; left alone\n") << command;
    }
    EXPECT_EQ(shelfdb("info " + theirs).out.substr(0, 9), "books: 1\n");
    EXPECT_EQ(slurp(theirs), before);
    EXPECT_EQ(slurp(theirs + "-journal"), journal);
    for (const std::string& f : {ours, theirs, theirs + "-journal"}) std::remove(f.c_str());
    rmdir(a.c_str());
    rmdir(b.c_str());
}

TEST_F(Shelfdb, VersionAndAFullOutputDevice) {
    const Outcome version = shelfdb("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("shelfdb (SHELFLog) ") + SHELFLOG_VERSION + "\n");

    // Output that cannot be written is a failure, not a backup that stops short in silence.
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    for (const std::string command : {"export ", "list ", "info "}) {
        const std::string line = std::string("'") + SHELFDB_PATH + "' " + command + db + " >/dev/full 2>" + prefix + ".err";
        const int status = std::system(line.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
        EXPECT_EQ(slurp(prefix + ".err"), "shelfdb: write standard output: the disk is full\n") << command;
    }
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

// A broken leaf in the middle of an index ends every walk of it early. Reading the books stops
// there, so the commands that read them all say so and fail rather than print a short list as the
// whole catalogue.
TEST_F(Shelfdb, AWalkCutShortByABrokenLeafFails) {
    Build_Field_Table();
    std::vector<TestBook> books;
    for (int n = 1; n <= 400; ++n) books.push_back(TestBook(numbered_title(n), "Last", "First"));
    make_catalogue(db.c_str(), books);
    std::string bytes = slurp(db);
    // Every leaf of the title index (1) and of the record images (19), in block order.
    std::vector<int> title_leaves, image_leaves;
    for (size_t b = 1; (b + 1) * BLOCK_SIZE <= bytes.size(); ++b) {
        const uint8_t* node = reinterpret_cast<const uint8_t*>(bytes.data()) + b * BLOCK_SIZE;
        if (node[NODE_LEVEL] != 0 || node[NODE_COUNT] == 0) continue;
        if (node[NODE_ENTRIES + 1] == KEY_TITLE) title_leaves.push_back(static_cast<int>(b));
        if (node[NODE_ENTRIES + 1] == RF_DATA_INDEX) image_leaves.push_back(static_cast<int>(b));
    }
    ASSERT_GE(title_leaves.size(), 3u);
    ASSERT_GE(image_leaves.size(), 3u);
    // One copy with a broken title leaf (what list, export and find walk), one with a broken leaf
    // of record images (what info counts).
    const auto broken = [&](int b) {
        std::string copy = bytes;
        std::fill(copy.begin() + b * BLOCK_SIZE, copy.begin() + (b + 1) * BLOCK_SIZE, '\xEE');
        return copy;
    };
    const std::string titles_broken = broken(title_leaves[1]), images_broken = broken(image_leaves[1]);

    const std::string cause = db + ": damaged: RF_TREE_DAMAGED (-30); the books after the damage were left out "
                                   "('shelfdb recover' saves every readable book)\n";
    const struct {
        const std::string& file;
        std::string command, err;
    } cases[] = {
        {images_broken, "info " + db, "shelfdb: count the books of " + cause},
        {titles_broken, "list " + db, "shelfdb: walk " + cause},
        {titles_broken, "export " + db, "shelfdb: walk " + cause},
        {titles_broken, "find " + db + " 0400", "shelfdb: walk " + cause},
    };
    for (const auto& c : cases) {
        spill(db, c.file);
        const Outcome r = shelfdb(c.command);
        EXPECT_EQ(r.exit_code, 1) << c.command;
        EXPECT_EQ(r.err, c.err) << c.command;
        EXPECT_EQ(slurp(db), c.file) << c.command;  // read, never changed
    }
}

}  // namespace
