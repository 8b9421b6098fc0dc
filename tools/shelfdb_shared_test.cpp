// shelfdb --shared: several imports at once on one catalogue, and the other commands beside them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tools/shelfdb_fixture.h"

using namespace shelfdb_test;

namespace {

constexpr int IMPORTS = 4;
// The expected texts below spell out 500 and 2000 (4 x 500), so a change to either constant must
// change them too.
constexpr int BOOKS_EACH = 500;

// Gives each import its own CSV, output and error file, so that the processes running at once
// share only the catalogue.
class ShelfdbShared : public Shelfdb {
protected:
    void TearDown() override {
        for (int i = 0; i < IMPORTS; ++i)
            for (const char* suffix : {".csv", ".out", ".err"})
                std::remove(part(i, suffix).c_str());
        Shelfdb::TearDown();
    }
    // part(2, ".csv") is the prefix followed by ".2.csv".
    std::string part(int i, const char* suffix) const { return prefix + "." + std::to_string(i) + suffix; }
    // Import i's own books: titles that no other import has.
    void write_books(int i) {
        std::string csv = "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\n";
        // Authors repeat every 13 books, within an import and across them, so only the titles tell
        // the books apart. The trailing comma leaves Comments empty.
        for (int k = 0; k < BOOKS_EACH; ++k)
            csv += "Import " + std::to_string(i) + " Book " + std::to_string(k) + ",Writer" + std::to_string(k % 13) +
                   ",Ann,House,Topic,123,Shelf " + std::to_string(i) + ",\n";
        spill(part(i, ".csv"), csv);
    }
    // Starts the imports together and waits for all of them: 0 when every one succeeded.
    int import_all_at_once() {
        std::string script;
        for (int i = 0; i < IMPORTS; ++i) {
            // Each import goes to the background and its process id is kept at once, since $!
            // holds only the latest one.
            script += std::string("'") + SHELFDB_PATH + "' --shared import " + db + " " + part(i, ".csv") + " >" +
                      part(i, ".out") + " 2>" + part(i, ".err") + " & p" + std::to_string(i) + "=$!; ";
        }
        // Waiting for each id by itself yields that import's own status; one failure sets s to 1
        // and later successes do not clear it.
        script += "s=0; for p in";
        for (int i = 0; i < IMPORTS; ++i) script += " $p" + std::to_string(i);
        script += "; do wait $p || s=1; done; exit $s";
        // The time limit turns imports that block each other for good into a non-zero status
        // instead of a test that hangs.
        const std::string command = "timeout 240 sh -c '" + escape(script) + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Makes text fit inside single quotes: it's becomes it'\''s, which closes the quote, adds a
    // literal one and opens it again. The script needs this because it quotes the program's path
    // itself.
    static std::string escape(const std::string& s) {
        std::string out;
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }
};

TEST_F(ShelfdbShared, FourImportsAtOnceKeepEveryBook) {
    // The file made beforehand, and made by whichever import comes first.
    for (const bool created_first : {true, false}) {
        SCOPED_TRACE(created_first ? "created first" : "created by the imports");
        // Without this the second round would add to the first round's books and the count would
        // be 4000.
        std::remove(db.c_str());
        if (created_first) {
            ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
        }
        for (int i = 0; i < IMPORTS; ++i) write_books(i);
        ASSERT_EQ(import_all_at_once(), 0) << slurp(part(0, ".err")) << slurp(part(1, ".err"))
                                           << slurp(part(2, ".err")) << slurp(part(3, ".err"));
        for (int i = 0; i < IMPORTS; ++i) EXPECT_EQ(slurp(part(i, ".out")), "imported 500 books, truncated 0, refused 0\n");

        const Outcome check = shelfdb("check " + db);
        EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
        // The leading comma and space keep a longer number, such as 12000, from matching.
        EXPECT_NE(check.out.find(", 2000 records, 2000 books"), std::string::npos) << check.out;
        const Outcome list = shelfdb("--shared list " + db + " --key 7");
        ASSERT_EQ(list.exit_code, 0) << list.err;
        for (int i = 0; i < IMPORTS; ++i) {
            // Book 499 is the last row of each CSV, so finding it shows that the import's final
            // rows arrived.
            const std::string last = "Import " + std::to_string(i) + " Book 499";
            EXPECT_NE(list.out.find(last), std::string::npos) << last;
        }
    }
}

TEST_F(ShelfdbShared, EveryCommandTakesSharedAndTellsTheSame) {
    ASSERT_EQ(shelfdb("--shared create " + db).exit_code, 0);
    write_books(0);
    ASSERT_EQ(shelfdb("--shared import " + db + " " + part(0, ".csv")).exit_code, 0);
    const std::pair<const char*, const char*> commands[] = {
        {"info", ""}, {"check", ""}, {"dump", " --index 7"}, {"list", " --key 2"}, {"export", ""}};
    for (const auto& [command, options] : commands) {
        const std::string arguments = std::string(command) + " " + db + options;
        // Nothing writes between the two runs, so their outputs can be compared whole.
        const Outcome exclusive = shelfdb(arguments);
        const Outcome shared = shelfdb("--shared " + arguments);
        EXPECT_EQ(shared.exit_code, 0) << arguments << shared.err;
        EXPECT_EQ(shared.out, exclusive.out) << arguments;
    }
}

// Plain reads (no --shared) while a shared import commits one book at a time: each one reads the
// catalogue as of a whole change, its counts agreeing, and none takes the live import's journal
// for a crash's.
TEST_F(ShelfdbShared, PlainReadsBesideALiveSharedImportTellTheTruth) {
    // Made before the fork, so the first read finds a catalogue even if the import has not yet
    // started.
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    std::string csv = "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\n";
    for (int k = 0; k < 6000; ++k) csv += "Book " + std::to_string(k) + ",Writer,Ann,House,Topic,123,Shelf,\n";
    spill(part(0, ".csv"), csv);
    const pid_t import = fork();
    if (import == 0) {
        const std::string out = part(0, ".out");
        FILE* sink = std::freopen(out.c_str(), "w", stdout);
        (void)sink;
        execl(SHELFDB_PATH, SHELFDB_PATH, "--shared", "import", db.c_str(), part(0, ".csv").c_str(), "--batch", "1",
              static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the exit handlers and
        // flushing the buffers it inherited from the test.
        _exit(127);
    }
    // A failed fork returns -1, which waitpid would take to mean any child.
    ASSERT_GT(import, 0);
    int beside = 0, status = 0;
    // With WNOHANG, 0 means still running. Whichever of the two calls sees the end also fills
    // status and leaves the loop, because a process can be waited for only once.
    while (waitpid(import, &status, WNOHANG) == 0) {
        const Outcome check = shelfdb("check " + db);
        const Outcome list = shelfdb("list " + db);
        if (waitpid(import, &status, WNOHANG) != 0) break;  // only reads that began and ended beside it
        ++beside;
        ASSERT_EQ(check.exit_code, 0) << check.err;
        ASSERT_EQ(list.exit_code, 0) << list.err;
        const size_t at = check.out.find(" records, ");
        ASSERT_NE(at, std::string::npos) << check.out;
        // In ", 1234 records, 1234 books" the search back from " records, " finds the comma before
        // the first number, and 2 skips the comma and space, leaving "1234".
        const size_t from = check.out.rfind(", ", at) + 2;
        const std::string records = check.out.substr(from, at - from);
        // How many books are committed at this moment cannot be known, so the test asks only that
        // both counts agree.
        EXPECT_NE(check.out.find(", " + records + " records, " + records + " books"), std::string::npos) << check.out;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(part(0, ".out"));
    // Without a single counted round the checks in the loop would have proved nothing.
    EXPECT_GE(beside, 1) << "the import ended before a read could run beside it";
    const Outcome check = shelfdb("check " + db);
    EXPECT_NE(check.out.find(", 6000 records, 6000 books"), std::string::npos) << check.out;
}

}  // namespace
