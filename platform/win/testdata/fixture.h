// What the layer's tests share: a running toolkit, seams reset between tests, small helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"

// Resets every seam, and ends the windows and modal watchers a test left, before and after each
// test; the toolkit itself is started once per program.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        process_pending_messages();
        reset();
    }
    static void reset() {
        test_platform_reset();
        msgbox_set_auto_answer(true);
        common_dialogs_set_auto_cancel(true);
        sound_set_muted(true);
        set_resource_root(nullptr);
    }
};

// A message as a procedure received it.
struct Seen {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};
