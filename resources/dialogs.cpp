// Finding a dialog template by name across the groups of templates.
#include <cstring>
#include <initializer_list>

#include "resources/tables.h"

const DialogTemplate* find_dialog_template(const char* name) {
    if (name == nullptr) return nullptr;
    for (const DialogGroup* group : {&book_dialogs, &catalogue_dialogs, &shell_dialogs, &transfer_dialogs}) {
        for (int16_t i = 0; i < group->count; ++i) {
            if (std::strcmp(group->templates[i].name, name) == 0) return &group->templates[i];
        }
    }
    return nullptr;
}
