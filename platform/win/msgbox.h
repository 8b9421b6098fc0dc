// Message boxes: every message the program shows goes through message_box, so that tests can queue
// its answer and read back what was shown (testing.h).
#pragma once

#include <cstdint>

#include "platform/win/window.h"

// Buttons (one of), icon (one of), default button and modality, or-ed together (our own bit layout).
enum : uint32_t {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ABORTRETRYIGNORE = 2,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    MB_BUTTONS_MASK = 0xF,

    MB_ICONNONE = 0,
    MB_ICONSTOP = 0x10,
    MB_ICONHAND = MB_ICONSTOP,
    MB_ICONERROR = MB_ICONSTOP,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = MB_ICONINFORMATION,
    MB_ICON_MASK = 0xF0,

    MB_DEFBUTTON1 = 0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON_MASK = 0xF00,

    MB_APPLMODAL = 0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};

// The button pressed. IDOK and IDCANCEL are also the ids the dialog manager gives meaning to.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The caption shown when the caller gives none (null).
constexpr const char* MSGBOX_DEFAULT_CAPTION = "Error";

// Shows a modal message box owned by `owner` (null: none) and returns the button pressed. Text and
// caption are Windows-1252; "\r", "\n" and "\r\n" in the text break the line. Esc and the title
// bar's close answer Cancel when the box has it (OK for a box with OK alone). Returns 0 when the box
// cannot be shown, and without showing it once the program's quit is posted (window.h).
int message_box(Window* owner, const char* text, const char* caption, uint32_t flags);

// The system beep (the sound behind a message box icon). `type` is an MB_ICON* value or 0.
void message_beep(uint32_t type);
