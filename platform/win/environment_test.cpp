// Starts the toolkit once for the whole test program, offscreen, with a private runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win/app.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char folder[] = "/tmp/shelflog-win-XXXXXX";
        if (::mkdtemp(folder)) ::setenv("XDG_RUNTIME_DIR", folder, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_win_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(app_start(argc, argv));
    }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
