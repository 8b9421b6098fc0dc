// Seams for tests: what the program showed, drew and played, scripted answers for message boxes and
// the common dialogs, and drivers that act on the real widgets the way a user would. They live in
// the library platform_win_testing, which only tests link; it installs its recorder into the layer
// before main (seams.h), and the program, which installs none, records nothing. Texts are
// Windows-1252.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/common_dialogs.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

// Forgets a posted quit, so that a test can run the message loop again.
void reset_quit();
// Puts back what a test left in the layer, as a test program finds it at its start: the watchers of
// when_modal still waiting and the guards of those that acted are cancelled (they would act on a
// later test's dialog), every window still alive and the help window are closed (a box that meets
// takes its default button), the cursor is the arrow again, and the queued answers, histories,
// printed jobs, drawing recording, key hook, a posted quit and the one-copy lock (the next start
// asks for it anew) are forgotten. Muting stays as set.
void test_platform_reset();

// ---- Message boxes.
struct ShownMessageBox {
    Window* owner;
    std::string text;      // as given (with its "\r")
    std::string caption;   // as shown: MSGBOX_DEFAULT_CAPTION when none was given
    uint32_t flags;        // MB_* as given: buttons, icon, default button, modality
    int result;            // the button that answered it
};
// The next message box returns `button` at once, without showing. Answers are used in order.
void msgbox_queue_answer(int button);
// With auto_answer on, a box with no queued answer returns its default button without showing
// (tests that do not expect a box cannot hang on one). Off by default: the box is shown.
void msgbox_set_auto_answer(bool on);
const std::vector<ShownMessageBox>& msgbox_history();
void msgbox_clear();   // forgets the history and the queued answers

// ---- Common dialogs: queued answers, used in order; with none queued the real picker is shown,
// unless auto-cancel is on (then it answers "cancelled").
void color_queue_answer(bool confirm, Color color);
void font_queue_answer(bool confirm, const LogFont& font, int point_size_tenths);
// A confirmed print dialog prints to the PDF file `pdf_path`.
void print_queue_answer(bool confirm, const char* pdf_path);
// What a user picks in the print dialog.
enum PaperChoice { PAPER_PRINTER_DEFAULT, PAPER_A4, PAPER_LETTER };
struct PrintChoice {
    std::string printer;   // a print queue's name; "" prints to the PDF file `file`
    std::string file;      // relative names are taken from the current directory
    int copies = 1;
    PaperChoice paper = PAPER_PRINTER_DEFAULT;   // the default: the queue's own (A4 or Letter)
    bool landscape = false;
};
void print_queue_choice(bool confirm, const PrintChoice& choice);
void common_dialogs_set_auto_cancel(bool on);
struct CommonDialogCall {
    enum Kind { Color, Font, Print } kind;
    Window* owner;
    uint32_t flags;
    bool confirmed;
};
const std::vector<CommonDialogCall>& common_dialog_history();
void common_dialogs_clear();

// ---- Drawing. In a test program every DC records what it draws; a recording DC draws on an
// offscreen surface only.
struct DrawOp {
    enum Kind { Line, Text, Fill, IconImage, BitmapImage } kind;
    int x1, y1, x2, y2;     // Line: from-to; Text: top-left (x1, y1); Fill/images: the rectangle
    Color color;            // Line: pen colour; Text: text colour; Fill: fill colour
    int pen_width;          // Line only
    std::string text;       // Text only (1252 bytes)
    std::string font_face;  // Text only: the face drawn with
    int font_height;        // Text only: the cell height in pixels
    bool opaque;            // Text only: its cell was filled with the background colour
};
DeviceContext* create_recording_dc(int width, int height, bool can_copy_bitmaps = true);
void delete_recording_dc(DeviceContext* dc);
const std::vector<DrawOp>& dc_operations(const DeviceContext* dc);
void dc_clear_operations(DeviceContext* dc);
// Collects what every DC of the program draws from now on (paint messages, get_dc, pictures, printer
// pages) until draw_recording_stop, which returns it.
void draw_recording_start();
std::vector<DrawOp> draw_recording_stop();
// The colour of one pixel of what the window shows now (its paint done first), for smoke tests.
Color window_pixel(Window* window, int x, int y);
// Writes what the window (a top-level window or dialog, with its frame's client part) shows as a PNG.
bool save_window_png(Window* window, const char* path);

// ---- Printing: every document a printer DC started, in order, with what each page received.
struct PrintedJob {
    std::string document;                    // the name given to start_doc
    int page_width, page_height;             // HORZRES and VERTRES at start_doc
    int copies;                              // copies the DC printed itself (to a PDF file)
    TextMetrics metrics;                     // of the printer's default font at start_doc
    std::vector<std::vector<DrawOp>> pages;  // one per new_frame: what was drawn on that page
    std::vector<DrawOp> unended;             // drawn after the last new_frame (end_doc still prints it)
    bool ended;                              // end_doc was called
};
const std::vector<PrintedJob>& printed_jobs();
void printed_jobs_clear();

// ---- Sound and help.
const std::vector<std::string>& sounds_started();   // every play_sound_async name, in order
int beep_count();                                   // system beeps so far (missing sounds, message_beep)
void sounds_clear();
// Muted, sounds are noted but neither played nor beeped (tests on machines without audio).
void sound_set_muted(bool on);
// Waits, handling events, until the last sound started has finished loading (or failed to), at most
// `timeout_ms`: true when it has. A test that played a real sound waits for it before it ends, as a
// process that ends while a sound loads may lose its clean exit.
bool wait_sound_loaded(int timeout_ms);
// The page the help window shows ("" when it is closed), e.g. "contents.html".
std::string help_window_page();
bool help_window_visible();

// ---- Menus as built from the resource: one entry per item, in menu order.
struct BuiltMenuItem {
    int depth;          // 0 = the menu bar's own items
    uint8_t flags;      // MENU_POPUP, MENU_SEPARATOR
    std::string text;   // with its "&" and "\t" as in the resource
    int command;
    bool enabled;
};
std::vector<BuiltMenuItem> window_menu(const Window* window);
// Triggers the menu item with this command as a click on it would; false when there is none.
bool trigger_menu_command(Window* window, int command);

// ---- Acting as the user on real widgets (through the toolkit's own input events).
// A key press and release on the window with the focus (or `target`), modifiers KEYMOD_*.
void test_key(Window* target, uint16_t vk, uint32_t modifiers = 0);
// Types text (1252) into the focused control or `target`, one key at a time.
void test_type(Window* target, const char* text);
// Clicks (or double-clicks) a control, or a window's client point.
void test_click(Window* control);
void test_click_at(Window* window, int x, int y, bool right = false, bool double_click = false);
// Turns the mouse wheel over a window's client point (or over its vertical scroll bar) by `angle`
// in eighths of a degree: 120 is one notch away from the user, -120 one towards.
void test_wheel(Window* window, int x, int y, int angle, bool on_scroll_bar = false);
// Picks line `index` of a list box or drop-down list as a click would (with its notifications);
// double_click for a list box's double click.
void test_pick(Window* dialog, int id, int index, bool double_click = false);
// A scroll bar action as a click on its arrows, page areas or a drag of its thumb would do:
// SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, or SB_THUMBPOSITION to `position`.
void test_scroll(Window* window, ScrollBar bar, uint16_t code, int position = 0);
// Asks the window to close as its title bar's close button would.
void test_close(Window* window);

// The print dialog while it runs (the toolkit's widgets, not a template dialog): what it shows, and
// a user's picks made on its widgets, then Print (confirm) or Cancel. False when none is running.
bool print_dialog_shown(PrintChoice* shown, std::vector<std::string>* printers);
bool print_dialog_pick(const PrintChoice& choice, bool confirm);

// What a text control shows now (1252), which for a path too long for it is not its whole text.
std::string shown_text(const Window* control);

// The modal dialog or message box now running (innermost), or null. A message box has no Window:
// see modal_message_box_text.
Window* active_modal_dialog();
// When a real message box is running: its text (line breaks as "\n") and caption; false otherwise.
bool modal_message_box_text(std::string* text, std::string* caption);
// Presses a button of the running real message box by its result id (IDOK, IDYES...).
bool press_message_box_button(int button);

// Runs `action` once a modal dialog or message box appears (checked every 10 ms) and returns at once;
// after `timeout_ms` without one it stops waiting. If that modal loop is still running 30 s (or
// `timeout_ms`, if longer) after `action` ran, its dialog is ended with -1 (a message box with Cancel
// or its only button), so a test can never hang. `action` gets the dialog (null for a message box).
void when_modal(std::function<void(Window* dialog)> action, int timeout_ms = 5000);
