// The main of every test program. Each test runs in a fresh directory of its own under the
// program's working directory, so that tests started at once (one process each) never meet in a
// file of the same name: a config.dat, a catalogue, a report. The directory goes when the test
// passed or was skipped, and stays for a look when it failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class ScratchDirectory : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::string leaf = std::string(info.test_suite_name()) + "." + info.name();
        for (char& c : leaf) {
            if (c == '/') c = '_';   // parameterised tests carry slashes in their names
        }
        std::error_code failed;
        home_ = std::filesystem::current_path(failed);
        if (failed) return;
        dir_ = home_ / (leaf + "." + std::to_string(getpid()));
        std::filesystem::remove_all(dir_, failed);
        std::filesystem::create_directory(dir_, failed);
        if (!failed) std::filesystem::current_path(dir_, failed);
        if (failed) dir_.clear();   // the test runs where it was started
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (dir_.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(home_, ignored);
        if (!info.result()->Failed()) std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
    std::filesystem::path home_, dir_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchDirectory);
    return RUN_ALL_TESTS();
}
