// What the resource tables share: the size of a table and a lookup by resource name. The dialog
// templates live in one file per group of dialogs; dialogs.cpp searches the groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "resources/resource_types.h"

template <typename T, size_t N>
constexpr int16_t table_size(const T (&)[N]) {
    static_assert(N <= 32767, "a resource table holds at most 32767 entries");
    return static_cast<int16_t>(N);
}

// The entry whose name equals `name` exactly, or null (also for a null name).
template <typename T, size_t N>
const T* find_by_name(const T (&table)[N], const char* name) {
    if (name == nullptr) return nullptr;
    for (const T& entry : table) {
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

struct DialogGroup {
    const DialogTemplate* templates;
    int16_t count;
};

extern const DialogGroup book_dialogs;       // ADD, UPDATE, DELETE
extern const DialogGroup catalogue_dialogs;  // CONTROLS, the statistics dialogs, PAGE_STATS
extern const DialogGroup shell_dialogs;      // NEW, OPEN, EXIT, VIEW_AS, ABOUT
extern const DialogGroup transfer_dialogs;   // IMPORT, EXPORT

// Every template's style: a modal box with a title bar and a system menu.
constexpr uint32_t DLG_BOX = DLG_MODAL_FRAME | DLG_CAPTION | DLG_SYSMENU;
