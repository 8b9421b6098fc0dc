#include "session/catalogue_file.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"

char current_file[CATALOGUE_NAME_SIZE];
char current_path[RF_FILE_NAME_SIZE];
RecordFile catalogue;
char catalogue_work[CATALOGUE_WORK_SIZE];

namespace {
constexpr int MESSAGE_SIZE = 96;

// The statuses whose cause the user can do something about are named on a second line.
const char* cause_of(int status) {
    switch (status) {
    case RF_NO_BLOCKS: return "\rThe catalogue is full: 32,767 blocks.";
    case RF_DISK_FULL: return "\rThe disk is full.";
    default: return "";
    }
}

}  // namespace

int Show_DataBase_Error(Window* owner, int status) {
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text, "DataBase Error %d, refer to ERROR APPENDIX%s", status, cause_of(status));
    return message_box(owner, text, DATABASE_ERROR_CAPTION, MB_ICONEXCLAMATION | MB_RETRYCANCEL);
}

namespace {

void show_close_error(Window* owner, int status) {
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text, "Error %d Closing Database%s", status, cause_of(status));
    message_box(owner, text, DATABASE_ERROR_CAPTION, MB_ICONERROR);
}

}  // namespace

int16_t Close_Catalogue(Window* owner) {
    const int16_t status = rf_close(&catalogue);
    if (status < 0 && Catalogue_Is_Open()) show_close_error(owner, status);
    return status;
}

bool Close_Before_Reuse(Window* owner) {
    const int16_t status = rf_close(&catalogue);
    if (status == RF_OK || status == RF_NOT_OPEN) return true;
    show_close_error(owner, status);
    return false;
}

void Remember_Catalogue(const char* name) {
    Copy_Bounded(current_file, sizeof current_file, name);
    if (!dos_full_name(name, current_path, sizeof current_path)) Copy_Bounded(current_path, sizeof current_path, name);
}

void Forget_Catalogue() {
    current_file[0] = '\0';
    current_path[0] = '\0';
}

int16_t Reopen_Previous_Catalogue() {
    if (!Catalogue_Is_Open()) return RF_NOT_OPEN;
    const char* name = current_path[0] != '\0' ? current_path : current_file;
    return rf_open(&catalogue, name, catalogue_work, CATALOGUE_WORK_SIZE);
}

bool Copy_Bounded(char* dest, int size, const char* text) {
    const size_t length = std::strlen(text);
    if (length + 1 > static_cast<size_t>(size)) return false;
    std::memmove(dest, text, length + 1);
    return true;
}

bool Append_Bounded(char* dest, int size, const char* text) {
    const size_t have = std::strlen(dest);
    const size_t length = std::strlen(text);
    if (have + length + 1 > static_cast<size_t>(size)) return false;
    std::memmove(dest + have, text, length + 1);
    return true;
}
