// Helpers for the tests of shared access: child processes with bounded waits, pipes to step them
// in order, and a small record of two keyed text fields.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/blk.h"
#include "engine/lock.h"
#include "engine/rf.h"

namespace shared_test {

constexpr int CHILD_TIMEOUT_MS = 60000;    // no child of a test runs longer than this

// Runs `body` in a forked child with a fresh block cache; the child exits with body's result and
// never returns into the test.
inline pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        cache_setup();
        const int rc = body();
        _exit(rc);
    }
    return pid;
}

// The child's exit status, waiting at most `timeout_ms`; a child that has not ended by then is
// killed and gives -1, one killed by a signal gives 128 + the signal.
inline int finish(pid_t pid, int timeout_ms = CHILD_TIMEOUT_MS) {
    if (pid <= 0) return -1;
    for (int waited = 0;; waited += 5) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        if (r < 0) return -1;
        if (waited >= timeout_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        const timespec pause{0, 5 * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

// A one-way channel between two processes.
struct Channel {
    int fds[2] = {-1, -1};
    Channel() {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    }
    ~Channel() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void send(char c = '.') const { (void)!write(fds[1], &c, 1); }
    // True when a byte arrived within `timeout_ms`; the byte goes to *got.
    bool receive(int timeout_ms = CHILD_TIMEOUT_MS, char* got = nullptr) const {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, timeout_ms) != 1) return false;
        char c;
        if (read(fds[0], &c, 1) != 1) return false;
        if (got) *got = c;
        return true;
    }
};

// A record of two keyed text fields: title (index 1, duplicates allowed) and author (index 2).
struct Item {
    char title[40];
    char author[24];
};

struct ItemFields {
    Item item{};
    FieldDesc fields[3];
    ItemFields() {
        fields[0] = FieldDesc{'S', 'S', 'D', sizeof item.title, 1, item.title};
        fields[1] = FieldDesc{'S', 'S', 'D', sizeof item.author, 2, item.author};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    FieldDesc* set(const char* title, const char* author = "x") {
        std::memset(&item, 0, sizeof item);
        std::strncpy(item.title, title, sizeof item.title - 1);
        std::strncpy(item.author, author, sizeof item.author - 1);
        return fields;
    }
};

// The entries of an index, counted by stepping from first to last.
inline int count_entries(RecordFile* file, int16_t index) {
    int n = 0;
    for (int16_t r = rf_step(file, index, RF_FIRST); r == RF_OK; r = rf_step(file, index, RF_NEXT)) ++n;
    return n;
}

}  // namespace shared_test
