// The layer's calls into the test seams: each does nothing, or answers "no", while none is installed.
#include "platform/win/seams.h"

#include "platform/win/internal.h"

// Each function tests the shared table pointer and then passes its arguments on unchanged to one
// entry of the table. Only that pointer is tested, so an installed table has to fill in each entry
// that gets called. Answers come back through the caller's pointers, which nothing here writes, so
// they keep their values when the result is false for want of a table.
const TestSeams* test_seams = nullptr;

bool msgbox_take_answer(int* button) { return test_seams && test_seams->msgbox_take_answer(button); }
bool msgbox_auto_answer() { return test_seams && test_seams->msgbox_auto_answer(); }
void msgbox_record(const ShownMessageBox& shown) {
    if (test_seams) test_seams->msgbox_record(shown);
}
void note_sound(const char* name) {
    if (test_seams) test_seams->note_sound(name);
}
void note_beep() {
    if (test_seams) test_seams->note_beep();
}
bool sound_muted() { return test_seams && test_seams->sound_muted(); }
bool color_take_answer(bool* confirm, Color* color) {
    return test_seams && test_seams->color_take_answer(confirm, color);
}
bool font_take_answer(bool* confirm, LogFont* font, int* point_size_tenths) {
    return test_seams && test_seams->font_take_answer(confirm, font, point_size_tenths);
}
bool print_take_answer(bool* confirm, PrintChoice* choice) {
    return test_seams && test_seams->print_take_answer(confirm, choice);
}
bool common_dialogs_auto_cancel() { return test_seams && test_seams->common_dialogs_auto_cancel(); }
void common_dialog_note(CommonDialogCall::Kind kind, Window* owner, uint32_t flags, bool confirmed) {
    if (test_seams) test_seams->common_dialog_note(kind, owner, flags, confirmed);
}
// The DC goes along so that a recorder can tell the operations of different DCs apart.
void record_op(DeviceContext* dc, const DrawOp& op) {
    if (test_seams) test_seams->drawn(dc, op);
}
