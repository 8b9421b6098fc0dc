// Inside the platform layer: where a test watches the layer and answers for the user. The program
// installs nothing, so `test_seams` stays null: nothing is recorded, and every message box and
// picker is the real one. The testing library (testing.h, a library of its own that the program
// does not link) installs its table before a test runs.
#pragma once

#include <cstdint>

#include "platform/win/testing.h"

struct TestSeams {
    // Message boxes: a queued answer (true: `*button` answers without showing, 0 for the default
    // button); whether a box without one takes its default button; every box that was answered.
    bool (*msgbox_take_answer)(int* button);
    bool (*msgbox_auto_answer)();
    void (*msgbox_record)(const ShownMessageBox& shown);
    // Sounds and beeps: each one started; muted, neither is played.
    void (*note_sound)(const char* name);
    void (*note_beep)();
    bool (*sound_muted)();
    // The common dialogs: queued answers of the colour and font pickers (true: answered, without
    // showing), whether a picker without one is cancelled, and every picker's outcome.
    bool (*color_take_answer)(bool* confirm, Color* color);
    bool (*font_take_answer)(bool* confirm, LogFont* font, int* point_size_tenths);
    bool (*common_dialogs_auto_cancel)();
    void (*common_dialog_note)(CommonDialogCall::Kind kind, Window* owner, uint32_t flags, bool confirmed);
    // Every drawing operation of every DC, as it is drawn.
    void (*drawn)(DeviceContext* dc, const DrawOp& op);
    // A queued answer of the print set-up dialog (true: answered, without showing).
    bool (*print_take_answer)(bool* confirm, PrintChoice* choice);
};

extern const TestSeams* test_seams;

// Whether anything watches the drawing: a DC builds no record of an operation otherwise.
inline bool drawing_recorded() { return test_seams != nullptr; }
