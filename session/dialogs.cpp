/*
 * Runs modal dialogs from their templates, reports a resource that cannot be loaded, and answers
 * the messages dialogs have in common. Run_Dialog passes a failed creation on to
 * Report_Resource_Error, which builds its text in a fixed buffer. Dialog_Common_Handling forwards
 * menu commands and shortcuts to the one handler kept here, so they have no effect until that
 * handler has been set.
 */
#include "session/dialogs.h"

#include <cstring>

#include "session/pictures.h"

uint8_t dialog_shown = 0;

namespace {
constexpr size_t REPORT_TEXT_MAX = 200;   // characters of a report, without the NUL
DialogProc command_handler = nullptr;
}  // namespace

void Set_Dialog_Command_Handler(DialogProc handler) { command_handler = handler; }

int Report_Resource_Error(Window* owner, int16_t number, const char* name, uint32_t flags) {
    char text[REPORT_TEXT_MAX + 1] = "";
    if (number != 0) {
        const char* loaded = find_string(number);
        if (loaded == nullptr) {
            message_box(owner, "Cannot load string.", PROGRAM_NAME, MB_SYSTEMMODAL | MB_ICONERROR);
            return 0;
        }
        std::strncat(text, loaded, REPORT_TEXT_MAX);
    }
    // Every string ends in a blank, so the name follows after two.
    if (name != nullptr && std::strlen(text) + std::strlen(name) + 1 <= REPORT_TEXT_MAX) {
        // The 1 in the test above counts this blank: after 190 loaded characters a name of 9 still
        // fits, and one of 10 is left out whole.
        std::strcat(text, " ");
        std::strcat(text, name);
    }
    return message_box(owner, text, PROGRAM_NAME, flags);
}

intptr_t Run_Dialog(Window* owner, const char* template_name, DialogProc proc, intptr_t init_param,
                    uint32_t error_flags) {
    const intptr_t result = dialog_box(template_name, owner, proc, init_param);
    if (result == -1) Report_Resource_Error(owner, STR_CANNOT_CREATE_DIALOG, template_name, error_flags);
    return result;
}

intptr_t Dialog_Common_Handling(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                const int* icon_pictures, int picture_count) {
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        if (command_from_control(lparam) || command_handler == nullptr) return 0;
        return command_handler(dialog, message, wparam, lparam);
    case WM_DRAWITEM: {
        const DrawItem* item = reinterpret_cast<const DrawItem*>(lparam);
        // A request that only reports a change of focus or selection lacks this bit and gets 0.
        if (!(item->action & ODA_DRAWENTIRE)) return 0;
        for (int i = 0; i < picture_count; ++i) {
            if (item->id == icon_pictures[i]) {
                Draw_Icon_Picture(item, ICON_PICTURE);
                return 1;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}
