// The program as a process: without a display it says how to start it; a second copy goes through
// its whole start, says that SHELFLog runs already, and quits (the first copy is the real program,
// started beside the test).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "shell/frame_fixture.h"

namespace {

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(FrameTest, SecondCopySaysSoAndQuits) {
    const std::string lock = test_runtime_dir() + "/shelflog.lock";
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        execl(SHELFLOG_PROGRAM, SHELFLOG_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first copy takes the lock before it shows its About box: wait for it, at most 20 s.
    for (int i = 0; i < 400 && !file_exists(lock); ++i) usleep(50 * 1000);
    usleep(300 * 1000);
    const bool first_running = file_exists(lock) && waitpid(first, nullptr, WNOHANG) == 0;

    msgbox_queue_answer(IDOK);
    Window* window = first_running ? start_past_about() : nullptr;
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    ASSERT_TRUE(first_running);
    ASSERT_NE(window, nullptr);

    // By now the whole start has happened: the About box, the bar, then the message.
    EXPECT_NE(controls_bar, nullptr);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "VORANTE Software's SHELFLog is already Running.");
    EXPECT_EQ(msgbox_history()[0].caption, "VORANTE Task Error");
    EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(msgbox_history()[0].owner, window);
    EXPECT_TRUE(quit_posted());
    EXPECT_EQ(run_message_loop(), 0);   // returns at once
}

TEST(Program, WithoutADisplayItSaysHowToStartItAndFails) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        execl(SHELFLOG_PROGRAM, SHELFLOG_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) said.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));   // an exit of its own, not the toolkit's abort
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("xvfb-run"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

}  // namespace
