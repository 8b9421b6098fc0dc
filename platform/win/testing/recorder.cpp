// What a test sees of the platform layer: every message box, sound, beep, picker and drawing
// operation, and the answers it queues for them. Installed into the layer before main runs.
#include <QImage>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/seams.h"
#include "platform/win/testing.h"

namespace {

// Keeps one process-wide record of what the layer did and of the answers that tests have queued
// for it. The layer reaches it through the function table behind test_seams, which is set during
// static initialisation. The take_ functions hand out queued answers in first-in, first-out order
// and return false when the queue is empty; other entries append to the histories or report flags.
// The functions after the namespace are the tests' side: they fill the queues, read the histories
// and clear both.
struct ScriptedColor { bool confirm; Color color; };
struct ScriptedFont { bool confirm; LogFont font; int points; };
struct ScriptedPrint { bool confirm; PrintChoice choice; };

// The queues shrink as the layer takes answers, while the histories grow until they are cleared.
// The clear functions below leave the three flags as they are.
struct Recorder {
    std::deque<int> box_answers;
    bool box_auto_answer = false;
    std::vector<ShownMessageBox> boxes;

    std::vector<std::string> sounds;
    int beeps = 0;
    bool muted = false;

    std::deque<ScriptedColor> colors;
    std::deque<ScriptedFont> fonts;
    std::deque<ScriptedPrint> prints;
    bool auto_cancel = false;
    std::vector<CommonDialogCall> pickers;

    // Null means that recording is off; an empty vector means that it is on and nothing has been
    // drawn yet.
    std::unique_ptr<std::vector<DrawOp>> drawing;   // while draw_recording_start is in force
};
Recorder& recorder() {
    // Built at first use, so a call from another file's static initialiser already finds it ready.
    static Recorder r;
    return r;
}

// On false, *button is left untouched and the caller has to decide for itself.
bool take_box_answer(int* button) {
    Recorder& r = recorder();
    if (r.box_answers.empty()) return false;
    *button = r.box_answers.front();
    r.box_answers.pop_front();
    return true;
}

bool take_color(bool* confirm, Color* color) {
    Recorder& r = recorder();
    if (r.colors.empty()) return false;
    *confirm = r.colors.front().confirm;
    *color = r.colors.front().color;
    // Removed after the copies are made, because front() refers into the queue.
    r.colors.pop_front();
    return true;
}

bool take_font(bool* confirm, LogFont* font, int* points) {
    Recorder& r = recorder();
    if (r.fonts.empty()) return false;
    *confirm = r.fonts.front().confirm;
    *font = r.fonts.front().font;
    *points = r.fonts.front().points;
    r.fonts.pop_front();
    return true;
}

bool take_print(bool* confirm, PrintChoice* choice) {
    Recorder& r = recorder();
    if (r.prints.empty()) return false;
    *confirm = r.prints.front().confirm;
    *choice = r.prints.front().choice;
    r.prints.pop_front();
    return true;
}

// An operation is kept with its device context, and for a printer it is also noted for the print
// job.
void drawn(DeviceContext* dc, const DrawOp& op) {
    dc->ops.push_back(op);
    if (dc->target == DeviceContext::Printer) printer_note_op(dc, op);
    // This list mixes the operations of different device contexts in drawing order, while dc->ops
    // holds those of one.
    if (recorder().drawing) recorder().drawing->push_back(op);
}

const TestSeams table{
    take_box_answer,
    [] { return recorder().box_auto_answer; },
    [](const ShownMessageBox& shown) { recorder().boxes.push_back(shown); },
    [](const char* name) { recorder().sounds.emplace_back(name ? name : ""); },
    [] { ++recorder().beeps; },
    [] { return recorder().muted; },
    take_color,
    take_font,
    [] { return recorder().auto_cancel; },
    [](CommonDialogCall::Kind kind, Window* owner, uint32_t flags, bool confirmed) {
        recorder().pickers.push_back({kind, owner, flags, confirmed});
    },
    drawn,
    take_print,
};

// Before main: a test program records from its first toolkit call on.
const bool installed = [] {
    // The table has static storage and is defined above, so it is initialised before this runs and
    // the pointer stays valid.
    test_seams = &table;
    return true;
}();

}  // namespace

// Queueing IDYES and then IDNO answers the first box with yes and the second with no.
void msgbox_queue_answer(int button) { recorder().box_answers.push_back(button); }
void msgbox_set_auto_answer(bool on) { recorder().box_auto_answer = on; }
// Refers to the live vector: later boxes are appended to it, and msgbox_clear empties it under the
// holder of the reference.
const std::vector<ShownMessageBox>& msgbox_history() { return recorder().boxes; }
// Unused answers are dropped as well, so that they cannot answer a box of a later test.
void msgbox_clear() {
    recorder().box_answers.clear();
    recorder().boxes.clear();
}

const std::vector<std::string>& sounds_started() { return recorder().sounds; }
int beep_count() { return recorder().beeps; }
void sounds_clear() {
    recorder().sounds.clear();
    recorder().beeps = 0;
}
void sound_set_muted(bool on) { recorder().muted = on; }

void color_queue_answer(bool confirm, Color color) { recorder().colors.push_back({confirm, color}); }
void font_queue_answer(bool confirm, const LogFont& font, int points) { recorder().fonts.push_back({confirm, font, points}); }
void print_queue_answer(bool confirm, const char* path) {
    PrintChoice choice;
    // A null path becomes an empty file name; the other fields keep their defaults.
    choice.file = path ? path : "";
    recorder().prints.push_back({confirm, choice});
}
void print_queue_choice(bool confirm, const PrintChoice& choice) { recorder().prints.push_back({confirm, choice}); }
void common_dialogs_set_auto_cancel(bool on) { recorder().auto_cancel = on; }
const std::vector<CommonDialogCall>& common_dialog_history() { return recorder().pickers; }
void common_dialogs_clear() {
    Recorder& r = recorder();
    r.colors.clear();
    r.fonts.clear();
    r.prints.clear();
    r.pickers.clear();
}

// Starting again during a recording throws away what was recorded so far.
void draw_recording_start() { recorder().drawing = std::make_unique<std::vector<DrawOp>>(); }
// Hands over the operations by swapping, without a copy. Without a running recording the result is
// empty.
std::vector<DrawOp> draw_recording_stop() {
    std::vector<DrawOp> ops;
    if (recorder().drawing) ops.swap(*recorder().drawing);
    recorder().drawing.reset();
    return ops;
}

DeviceContext* create_recording_dc(int width, int height, bool can_copy_bitmaps) {
    // A QImage without width or height is null and cannot be painted on, so a size of 0 becomes 1.
    auto image = std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image->fill(Qt::white);
    DeviceContext* dc = dc_on_image(image.get(), nullptr, nullptr);
    // The context takes ownership of the image it already draws on. Moving the unique_ptr leaves
    // the image at the same address.
    dc->own_image = std::move(image);
    dc->recording_dc = true;
    dc->can_copy_bitmaps = can_copy_bitmaps;
    return dc;
}

void delete_recording_dc(DeviceContext* dc) { dc_free(dc); }

const std::vector<DrawOp>& dc_operations(const DeviceContext* dc) {
    // Gives callers with a null context a valid reference to an empty list.
    static const std::vector<DrawOp> none;
    return dc ? dc->ops : none;
}

void dc_clear_operations(DeviceContext* dc) {
    if (dc) dc->ops.clear();
}
