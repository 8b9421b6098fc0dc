// Window handles over a long session: a gone handle stays invalid, and opening and closing a dialog
// again and again leaves neither window records nor memory behind.
#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <set>

#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

constexpr DialogItem items[] = {
    {10001, ControlKind::Edit, "", 4, 4, 80, 12, 0},
    {10002, ControlKind::ListBox, "", 4, 20, 80, 40, CTL_NOTIFY},
    {1, ControlKind::DefaultPushButton, "OK", 90, 4, 30, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 90, 20, 30, 14, 0},
    {101, ControlKind::Text, "Name:", 4, 64, 40, 10, 0},
};
constexpr DialogTemplate sample = {"SAMPLE", "Sample", "", 0, 10, 10, 130, 80, DLG_MODAL_FRAME | DLG_CAPTION | DLG_SYSMENU, items, 5};

// Ends itself as soon as it is set up, as a dialog a user closes at once.
intptr_t Closing_Proc(Window* dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_INITDIALOG) {
        end_dialog(dialog, IDOK);
        return 1;
    }
    return 0;
}

// Modeless: stays until destroyed.
intptr_t Open_Proc(Window*, uint32_t message, uintptr_t, intptr_t) { return message == WM_INITDIALOG ? 1 : 0; }

// A turn of the program's message loop: posted messages, then the widgets of gone windows, which
// the loop deletes when it gets back to them.
void loop_turn() {
    process_pending_messages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

long resident_kib() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class HandlesTest : public LayerTest {};

TEST_F(HandlesTest, AGoneHandleStaysInvalidWhateverIsCreatedAfterIt) {
    Window* gone = create_dialog_indirect(sample, nullptr, Open_Proc);
    ASSERT_NE(gone, nullptr);
    Window* gone_control = get_dlg_item(gone, 10001);
    ASSERT_TRUE(is_window(gone_control));
    destroy_window(gone);
    loop_turn();   // its widgets and records go
    EXPECT_FALSE(is_window(gone));
    EXPECT_FALSE(is_window(gone_control));

    std::set<Window*> later;
    for (int i = 0; i < 200; ++i) {
        Window* d = create_dialog_indirect(sample, nullptr, Open_Proc);
        ASSERT_NE(d, nullptr);
        later.insert(d);
        later.insert(get_dlg_item(d, 10001));
        destroy_window(d);
        loop_turn();
    }
    EXPECT_EQ(later.count(gone), 0u);
    EXPECT_EQ(later.count(gone_control), 0u);
    EXPECT_FALSE(is_window(gone));
    // Calls on a gone handle do nothing.
    EXPECT_EQ(get_dlg_item(gone, 10001), nullptr);
    destroy_window(gone);
    EXPECT_FALSE(is_window(gone));
}

TEST_F(HandlesTest, TenThousandDialogsLeaveTheWindowTableAndMemoryFlat) {
    const auto cycle = [] {
        ASSERT_EQ(dialog_box_indirect(sample, nullptr, Closing_Proc), IDOK);
        loop_turn();
    };
    for (int i = 0; i < 500; ++i) cycle();   // the toolkit's own caches fill first
    const size_t windows = live_window_count();
    const size_t pages = window_record_pages();
    const long before = resident_kib();
    for (int i = 0; i < 10000; ++i) cycle();
    const long after = resident_kib();
    EXPECT_EQ(live_window_count(), windows);
    EXPECT_LE(window_record_pages(), pages + 1);
    // Six windows a dialog: a record or a widget kept per dialog would be megabytes. (AddressSanitizer
    // holds freed memory back in its quarantine, so the process's size says nothing there.)
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(after - before, 4096) << before << " KiB before, " << after << " KiB after";
#endif
    std::printf("resident memory: %ld KiB before, %ld KiB after 10,000 dialogs; %zu record pages\n", before, after,
                window_record_pages());
}

}  // namespace
