// The program's entry point: the toolkit's start, then the frame.
#include <cstdio>

#include "shell/frame.h"

int main(int argc, char** argv) {
    // Checked before app_start, so that a missing display gives a one-line message and exit status
    // 2 rather than an abort inside the toolkit.
    if (!display_available()) {
        std::fprintf(stderr,
                     "shelflog: no display to show its window on; start it from a desktop session, or "
                     "without one as: xvfb-run -a %s\n",
                     argv[0]);
        return 2;
    }
    if (!app_start(argc, argv)) {
        std::fprintf(stderr, "shelflog: the window system could not be started\n");
        return 2;
    }
    return Shelflog_WinMain(SW_SHOWNORMAL);
}
