// What the shell's tests share: the toolkit started once per test program with a private runtime
// folder (so that the one-copy lock of one test never meets another's), and the frame's state put
// back between tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "features/config.h"
#include "session/dialogs.h"
#include "shell/frame.h"
#include "session/grid.h"

inline const std::string& test_runtime_dir() {
    static char made[] = "/tmp/shelflog-test-XXXXXX";   // outlives every static, for the clean-up
    static const std::string dir = [] {
        if (mkdtemp(made) == nullptr) return std::string("/tmp");
        setenv("XDG_RUNTIME_DIR", made, 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return std::string(made);
    }();
    return dir;
}

inline void start_toolkit() {
    test_runtime_dir();
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(app_start(argc, argv));
}

// A config.dat of the start-up defaults (no font chosen, no catalogue) in the working directory, so
// that a program started by a test reads it without a message. Tests of different processes may
// share the directory: the file is written under a name of its own and renamed into place whole.
inline void write_start_config() {
    uint8_t bytes[CONFIG_FILE_SIZE] = {};
    Grid_Set_Default_Colors();
    Encode_Colors(grid_colors, bytes);
    const std::string part = std::string(CONFIG_FILE_NAME) + "." + std::to_string(getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::filesystem::rename(part, CONFIG_FILE_NAME);
}

// Everything a test can leave behind for the next one in the same process, put back as the process
// found it: the disk faults planned, then the platform layer's watchers of modal loops (first, since
// one left waiting holds the ended test's locals), its windows, queued answers and recordings, and
// last the program's own state (the catalogue, the grid, the features' settings).
inline void reset_program_state() {
    dos_fault_clear();
    test_platform_reset();
    Program_Reset_State();
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_toolkit();
        reset_program_state();
    }
    void TearDown() override { reset_program_state(); }
};

// Starts the program as WinMain does up to its message loop, closing the About box with OK; the
// configuration it reads is the start-up defaults unless the test keeps its own.
inline Window* start_past_about(bool own_config = false) {
    if (!own_config) write_start_config();
    when_modal([](Window* dialog) {
        if (dialog != nullptr) end_dialog(dialog, IDOK);
    });
    return Start_Program(SW_SHOWNORMAL);
}

// Where people find the screenshots the tests write.
inline std::string build_file(const char* name) { return std::string(SHELFLOG_BUILD_DIR) + "/" + name; }
