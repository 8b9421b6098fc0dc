#include "session/catalogue_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/text/text1252.h"

char current_file[CATALOGUE_NAME_SIZE];
char current_path[RF_FILE_NAME_SIZE];
RecordFile catalogue;
char catalogue_work[CATALOGUE_WORK_SIZE];
bool catalogue_damaged = false;

void Note_Catalogue_Damage(int16_t status) {
    switch (status) {
    case RF_TREE_DAMAGED:
    case RF_PIECE_GAP:
    case RF_BAD_CHECKSUM:
    case RF_SHORT_READ:
    case RF_BAD_HEADER:
    case RF_IO_ERROR:
    case RF_SEEK_ERROR:
        catalogue_damaged = true;
        break;
    default:
        break;
    }
}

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

DiskName Disk_Name(const char* name) {
    std::string utf8;
    cp1252_to_utf8(name, std::strlen(name), utf8);
    // A name of 127 bytes is at most three times as long in UTF-8: far within the engine's limit.
    DiskName disk{};
    Copy_Bounded(disk.text, sizeof disk.text, utf8.c_str());
    return disk;
}

void Remember_Catalogue(const char* name) {
    Copy_Bounded(current_file, sizeof current_file, name);
    const DiskName disk = Disk_Name(name);
    if (!dos_full_name(disk.text, current_path, sizeof current_path)) Copy_Bounded(current_path, sizeof current_path, disk.text);
}

void Forget_Catalogue() {
    current_file[0] = '\0';
    current_path[0] = '\0';
}

int16_t Reopen_Previous_Catalogue() {
    if (!Catalogue_Is_Open()) return RF_NOT_OPEN;
    const DiskName typed = Disk_Name(current_file);
    const char* name = current_path[0] != '\0' ? current_path : typed.text;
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
