/*
 * Shows resource errors and runs modal dialogs. Run_Dialog reports a template that could not be
 * opened through Report_Resource_Error, then still returns the -1 to its caller.
 */
#include "shell/dialogs.h"

#include <cstring>

#include "shell/frame.h"

uint8_t dialog_shown = 0;

namespace {
constexpr size_t REPORT_TEXT_MAX = 200;   // characters of a report, without the NUL
}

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
        // The name goes in whole or not at all, and the blank counts: after a text of 25
        // characters, a name of 174 just fits (25 + 1 + 174 = 200).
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
