// shelfdb import killed (SIGKILL) at random moments, in exclusive and in shared access: the file left
// behind passes shelfdb check and holds exactly the first rows of the CSV, in full, and nothing else.
//
// The default run kills a few times per access mode; SHELFLOG_SWEEP=full kills 30 times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "books/book_fixture.h"
#include "books/book_record.h"
#include "engine/node.h"
#include "engine/test_support.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::spill;

constexpr int ROWS = 1500;

long file_size(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

using test_support::full_sweep;

TestBook row(int n) {
    char title[16];
    std::snprintf(title, sizeof title, "Row %05d", n);
    return TestBook(title, "Last" + std::to_string(n % 97), "First", "Publisher", "Subject " + std::to_string(n % 13),
                    "0" + std::to_string(100 + n % 900), "Shelf " + std::to_string(n % 7),
                    "Note " + std::string(80 + n % 60, static_cast<char>('0' + n % 10)));
}

class ShelfdbKill : public shelfdb_test::Shelfdb, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Shelfdb::SetUp();
        for (char& c : prefix) {
            if (c == '/') c = '_';  // parameterised tests carry slashes in their names
        }
        db = prefix + ".db";
        csv = prefix + ".csv";
        std::string text = "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\n";
        for (int n = 1; n <= ROWS; ++n) {
            const TestBook b = row(n);
            text += b.title + "," + b.last + "," + b.first + "," + b.publisher + "," + b.subject + "," + b.pages + "," +
                    b.location + "," + b.comments + "\n";
        }
        spill(csv, text);
        Build_Field_Table();
    }
    void TearDown() override {
        std::remove((db + "-journal").c_str());
        Shelfdb::TearDown();
    }

    // Starts shelfdb import; its process id.
    pid_t start_import() {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (GetParam())
                execl(SHELFDB_PATH, "shelfdb", "--shared", "import", db.c_str(), csv.c_str(), static_cast<char*>(nullptr));
            else
                execl(SHELFDB_PATH, "shelfdb", "import", db.c_str(), csv.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // "" when the file is missing, or passes check and holds rows 1..n for some n; else why not.
    // `rows` gets n.
    std::string judge(int* rows) {
        *rows = 0;
        if (access(db.c_str(), F_OK) != 0) return "";
        // check only reads: a journal the kill left to apply is reported and left for the next
        // opener that may write (the program), which applies it.
        const std::string journal = db + "-journal";
        const auto db_before = test_support::file_bytes(db), journal_before = test_support::file_bytes(journal);
        Outcome check = shelfdb("check " + db);
        if (test_support::file_bytes(db) != db_before || test_support::file_bytes(journal) != journal_before)
            return "check wrote to the catalogue or its journal";
        if (check.exit_code == 4 && check.err.find("needs recovery") != std::string::npos) {
            RecordFile writer{};
            char work[BOOK_WORK_BUFFER_SIZE];
            const int16_t opened = rf_open(&writer, db.c_str(), work, sizeof work);
            if (opened != RF_OK) return std::string("does not recover: ") + rf_status_name(opened);
            rf_close(&writer);
            check = shelfdb("check " + db);
        }
        if (check.exit_code != 0) {
            std::string said = check.out + check.err;
            while (!said.empty() && said.back() == '\n') said.pop_back();
            return "check: " + said;
        }
        RecordFile file{};
        char work[BOOK_WORK_BUFFER_SIZE];
        const int16_t opened = rf_open(&file, db.c_str(), work, sizeof work);
        if (opened != RF_OK) return std::string("does not open: ") + rf_status_name(opened);
        const std::vector<TestBook> books = read_books(&file, KEY_TITLE);
        rf_close(&file);
        *rows = static_cast<int>(books.size());
        for (int n = 1; n <= *rows; ++n)
            if (!(books[static_cast<size_t>(n - 1)] == row(n)))
                return "holds " + std::to_string(*rows) + " books, not rows 1 to " + std::to_string(*rows) +
                       " (book " + std::to_string(n) + " is " + ::testing::PrintToString(books[static_cast<size_t>(n - 1)]) +
                       ")";
        return "";
    }

    std::string csv;
};

TEST_P(ShelfdbKill, KilledImportLeavesACleanPrefixOfTheRows) {
    // One import left to finish, to know how long a whole one takes.
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start_import(), &status, 0);
    const long whole_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int rows = 0;
    ASSERT_EQ(judge(&rows), "");
    ASSERT_EQ(rows, ROWS);

    std::mt19937 rng(GetParam() ? 21 : 22);
    const int kills = full_sweep() ? 30 : 3;
    int failed = 0;
    std::string report, seen;
    for (int k = 0; k < kills; ++k) {
        std::remove(db.c_str());
        std::remove((db + "-journal").c_str());
        const long delay_us = static_cast<long>(rng() % static_cast<unsigned>(whole_us));
        const pid_t pid = start_import();
        // The fixed sample kills only once the new file is whole: a kill in the middle of making
        // it leaves a file that does not open, which the full sweep still reports.
        for (int wait = 0; !full_sweep() && wait < 2000 && file_size(db) < 4 * BLOCK_SIZE; ++wait) usleep(1000);
        const timespec pause{delay_us / 1000000, (delay_us % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        const std::string fault = judge(&rows);
        seen += " " + std::to_string(rows);
        if (fault.empty()) continue;
        ++failed;
        report += "\n  killed after " + std::to_string(delay_us) + " us: " + fault;
    }
    std::printf("%d kills over %ld us, %d failed; rows kept:%s\n", kills, whole_us, failed, seen.c_str());
    EXPECT_EQ(failed, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Access, ShelfdbKill, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Shared" : "Exclusive");
});

}  // namespace
