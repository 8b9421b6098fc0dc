// Under a real X server without a window manager, a box stays above its owner and above the boxes
// it was opened over, and its owner has the input again once it goes: nothing but the program does
// either there. The test starts a private
// X server (skipped where there is none) and runs its check in a child process on it; the check
// reads the server's stacking order of the top-level windows.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win/progress.h"
#include "platform/win/testdata/fixture.h"

namespace {

intptr_t Owner_Proc(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return def_window_proc(w, message, wparam, lparam);
}

// The titles of the top-level windows, bottom first, as the X server stacks them.
std::vector<std::string> stacking() {
    QProcess query;
    query.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    query.waitForFinished(10000);
    std::vector<std::string> titles;
    const QRegularExpression line(QStringLiteral("^\\s+0x[0-9a-f]+ \"([^\"]+)\""));
    for (const QString& l : QString::fromUtf8(query.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) titles.push_back(m.captured(1).toStdString());
    }
    // xwininfo lists the children topmost first.
    std::reverse(titles.begin(), titles.end());
    return titles;
}

int place(const std::vector<std::string>& order, const char* title) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == title) return static_cast<int>(i);
    return -1;
}

// Run in the child, on the private X server.
TEST(Stacking, DISABLED_BoxesStayAboveTheirOwner) {
    if (std::getenv("SHELFLOG_STACKING_CHILD") == nullptr) GTEST_SKIP() << "runs inside APrivateXServer";
    test_platform_reset();
    msgbox_set_auto_answer(false);
    ASSERT_TRUE(register_class({"STACKOWNER", Owner_Proc, nullptr, nullptr}));
    Window* owner = create_window("STACKOWNER", "Stacking Owner", WS_OVERLAPPED | WS_SYSMENU, 0, 0, 600, 400, nullptr);
    ASSERT_NE(owner, nullptr);
    show_window(owner, SW_SHOW);
    process_pending_messages();
    std::vector<std::string> in_first, after_owner_raised, in_second, after_second;
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            process_pending_messages();
            usleep(10 * 1000);
        }
    };
    when_modal([&](Window*) {
        settle();
        in_first = stacking();
        // The owner comes forward, as the program brings the window that owns a box forward.
        set_active_window(owner);
        settle();
        after_owner_raised = stacking();
        when_modal([&](Window*) {
            settle();
            in_second = stacking();
            press_message_box_button(IDOK);
        });
        // A box over the box; when it closes its owner is made active again.
        message_box(owner, "second", "Second Box", MB_OK);
        settle();
        after_second = stacking();
        press_message_box_button(IDOK);
    });
    message_box(owner, "first", "First Box", MB_OK);
    destroy_window(owner);
    for (const auto* order : {&in_first, &after_owner_raised, &after_second}) {
        EXPECT_LT(place(*order, "Stacking Owner"), place(*order, "First Box")) << testing::PrintToString(*order);
        EXPECT_GE(place(*order, "Stacking Owner"), 0) << testing::PrintToString(*order);
    }
    EXPECT_LT(place(in_second, "Stacking Owner"), place(in_second, "First Box")) << testing::PrintToString(in_second);
    EXPECT_LT(place(in_second, "First Box"), place(in_second, "Second Box")) << testing::PrintToString(in_second);
}

// Run in the child, on the private X server. A progress box that showed and went leaves its owner
// with the input: nothing else would give it back, and the next key would reach no window.
TEST(Stacking, DISABLED_TheOwnerHasTheInputAfterAProgressBox) {
    if (std::getenv("SHELFLOG_STACKING_CHILD") == nullptr) GTEST_SKIP() << "runs inside APrivateXServer";
    test_platform_reset();
    ASSERT_TRUE(register_class({"PROGRESSOWNER", Owner_Proc, nullptr, nullptr}));
    Window* owner = create_window("PROGRESSOWNER", "Progress Owner", WS_OVERLAPPED | WS_SYSMENU, 0, 0, 600, 400, nullptr);
    ASSERT_NE(owner, nullptr);
    show_window(owner, SW_SHOW);
    set_active_window(owner);
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            process_pending_messages();
            usleep(10 * 1000);
        }
    };
    settle();
    ASSERT_EQ(get_active_window(), owner);
    const int pages = 20;
    ProgressBox* box = progress_open(owner, "Printing Test", pages);
    std::vector<std::string> while_working;
    for (int page = 1; page <= pages; ++page) {
        usleep(50 * 1000);   // a second in all: the box shows after its first moment
        ASSERT_TRUE(progress_step(box, "Page", page, pages));
        if (page == pages - 1) while_working = stacking();
    }
    progress_close(box);
    settle();
    EXPECT_GE(place(while_working, "Printing Test"), 0) << testing::PrintToString(while_working);
    EXPECT_EQ(get_active_window(), owner);
    destroy_window(owner);
}

TEST(Stacking, APrivateXServerWithoutAWindowManager) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "no Xvfb or xwininfo installed";
    int display_pipe[2];
    ASSERT_EQ(::pipe(display_pipe), 0);
    const pid_t x = ::fork();
    ASSERT_GE(x, 0);
    if (x == 0) {
        ::close(display_pipe[0]);
        const std::string fd = std::to_string(display_pipe[1]);
        const std::string program = server.toStdString();
        execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(display_pipe[1]);
    // The server may write the number and its line end apart: read up to the line end before the
    // pipe is closed, or its second write fails and the server dies.
    char number[16] = {};
    ssize_t n = 0;
    while (n < static_cast<ssize_t>(sizeof number - 1) && (n == 0 || number[n - 1] != '\n')) {
        const ssize_t got = ::read(display_pipe[0], number + n, sizeof number - 1 - static_cast<size_t>(n));
        if (got <= 0) break;
        n += got;
    }
    ::close(display_pipe[0]);
    if (n <= 0) {
        ::kill(x, SIGKILL);
        ::waitpid(x, nullptr, 0);
        GTEST_SKIP() << "the X server did not start";
    }
    const std::string display = ":" + std::string(number, static_cast<size_t>(n - (number[n - 1] == '\n' ? 1 : 0)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SHELFLOG_STACKING_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                   QStringLiteral("--gtest_filter=Stacking.DISABLED_*")});
    const bool finished = child.waitForFinished(60000);
    const std::string said = child.readAll().toStdString();
    if (!finished) child.kill();
    ::kill(x, SIGTERM);
    ::waitpid(x, nullptr, 0);
    ASSERT_TRUE(finished) << said;
    EXPECT_EQ(child.exitCode(), 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 2 tests"), std::string::npos) << said;
}

}  // namespace
