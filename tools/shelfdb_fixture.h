// Running shelfdb from a test as a user would: its exit status, standard output and standard error,
// with file names of the running test's own.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shelfdb_test {

// Our own export's header row, as shelfdb writes it.
inline const std::string HEADER = "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\n";

struct Outcome {
    int exit_code;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& name) {
    std::string s;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return s;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, n);
    std::fclose(f);
    return s;
}

inline void spill(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// `prefix` is "<suite>.<test>"; `db` the test's catalogue, removed before and after.
class Shelfdb : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = std::string(info->test_suite_name()) + "." + info->name();
        db = prefix + ".db";
        std::remove(db.c_str());
    }
    void TearDown() override {
        for (const char* suffix : {".db", ".out", ".err", ".txt", ".csv"}) std::remove((prefix + suffix).c_str());
    }
    Outcome shelfdb(const std::string& arguments) { return shelfdb_as("", arguments); }
    // shelfdb run by another user: `setpriv` takes `user_options` (e.g. "--reuid=65534 ..."), none
    // when they are empty.
    Outcome shelfdb_as(const std::string& user_options, const std::string& arguments) {
        const std::string out = prefix + ".out", err = prefix + ".err";
        const std::string command = (user_options.empty() ? "" : "setpriv " + user_options) + "'" + SHELFDB_PATH +
                                    "' " + arguments + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }
    std::string prefix, db;
};

}  // namespace shelfdb_test
