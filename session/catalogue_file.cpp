/*
 * Opens, closes and re-opens the program's single catalogue and turns engine statuses into message
 * boxes. A typed name passes through Disk_Name to open_disk_name, which chooses between read-write
 * and read-only and records the outcome in catalogue_access. Opening does not store the name:
 * Remember_Catalogue does that after a success, and closing leaves it in place so that
 * Reopen_Previous_Catalogue can go back to it. A non-empty current_file is what counts as an open
 * catalogue, separately from the state of the engine handle.
 */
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
CatalogueAccess catalogue_access = CATALOGUE_WRITABLE;

namespace {

// Takes a name already in UTF-8. The access flag is reset first, so a failed open leaves it at
// CATALOGUE_WRITABLE; when the read-only attempt is made, its status replaces that of the first.
int16_t open_disk_name(const char* disk) {
    catalogue_access = CATALOGUE_WRITABLE;
    int16_t status = rf_open(&catalogue, disk, catalogue_work, CATALOGUE_WORK_SIZE);
    if (status != RF_OK && dos_name_state(disk) == DOS_NAME_READ_ONLY) {
        // A file this user may only read can still be viewed and printed.
        status = rf_open_readonly(&catalogue, disk, catalogue_work, CATALOGUE_WORK_SIZE);
        if (status == RF_OK) catalogue_access = CATALOGUE_READ_ONLY_FILE;
    } else if (status == RF_OK && !dos_folder_writable(disk)) {
        // The handle was still opened by rf_open, not read-only: it is this flag that makes
        // Refuse_Read_Only turn changes away.
        catalogue_access = CATALOGUE_READ_ONLY_FOLDER;
    }
    return status;
}

}  // namespace

int16_t Open_Catalogue_File(const char* name) { return open_disk_name(Disk_Name(name).text); }

namespace {

// The second line of a failed open: what stands under the name, else what the engine found.
const char* open_cause(const char* disk_name, int16_t status) {
    // The file system is asked before the status is looked at, so a missing file or a folder gets
    // its own text whatever the engine returned. Only a file that can at least be read goes on to
    // the second switch.
    switch (dos_name_state(disk_name)) {
    case DOS_NAME_MISSING: return "There is no such file.";
    case DOS_NAME_NO_ACCESS: return "Permission denied: the file cannot be read.";
    case DOS_NAME_DIRECTORY: return "That name is a folder.";
    case DOS_NAME_NOT_A_FILE: return "The file is not a DataBase (not a regular file).";
    case DOS_NAME_READ_ONLY:
    case DOS_NAME_READ_WRITE: break;
    }
    switch (status) {
    // A file this user may open that is refused is held by another opener.
    case RF_NOT_FOUND:
    case RF_OPEN_LOCK_FAILED:
    case RF_LOCK_FAILED: return "The file is in use by another program.";
    case RF_NEEDS_RECOVERY:
        return "The DataBase needs recovery: a crash left changes to apply first, which needs write access to the file and its folder.";
    case RF_BAD_HEADER: return "The file is not a DataBase, or its header is damaged.";
    case RF_SHORT_READ: return "The file is not a DataBase, or it was cut short.";
    case RF_TREE_DAMAGED:
    case RF_PIECE_GAP:
    case RF_BAD_CHECKSUM:
    case RF_IO_ERROR: return "The DataBase is damaged. Run shelfdb recover to save its books.";
    default: return "";
    }
}

}  // namespace

// The converted name is a temporary that ends with this statement; the result may outlive it
// because open_cause returns only string literals.
const char* Open_Failure_Cause(const char* name, int16_t status) { return open_cause(Disk_Name(name).text, status); }

void Show_Open_Error(Window* owner, const char* first_line, const char* caption, const char* name, int16_t status) {
    const char* cause = Open_Failure_Cause(name, status);
    std::string text = first_line;
    if (cause[0] != '\0') text += std::string("\r") + cause;
    // Taking the reports uses them up, so a later box does not repeat them.
    const std::string notes = Take_Catalogue_Notes(false);
    if (!notes.empty()) text += "\r" + notes;
    message_box(owner, text.c_str(), caption, MB_ICONERROR);
}

// False also when no catalogue is open, so a caller cannot take false to mean that there is one to
// change.
bool Refuse_Read_Only(Window* owner) {
    if (!Catalogue_Is_Open() || catalogue_access == CATALOGUE_WRITABLE) return false;
    const char* text = catalogue_access == CATALOGUE_READ_ONLY_FILE
                           ? "This DataBase can only be read: its books can be viewed and printed, not added, changed or deleted."
                           : "The folder of this DataBase cannot be written, so no change can be kept safe: its books can be viewed and printed, not added, changed or deleted.";
    message_box(owner, text, "Read-Only DataBase", MB_ICONEXCLAMATION);
    return true;
}

// Only ever sets the flag: a later good status does not clear it, and RF_NOT_FOUND, the normal end
// of a walk, leaves it alone.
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
constexpr int MESSAGE_SIZE = 192;

// The statuses whose cause the user can do something about are named on a second line.
const char* cause_of(int status) {
    switch (status) {
    case RF_NO_BLOCKS: return "\rThe catalogue is full: 32,767 blocks.";
    case RF_DISK_FULL: return "\rThe disk is full.";
    case RF_IO_ERROR:
        // The journal that every change goes through is made beside the catalogue.
        if (Catalogue_Is_Open() && !dos_folder_writable(current_path))
            return "\rThe folder of the DataBase cannot be written, so the journal that keeps changes safe cannot be made.";
        return "";
    default: return "";
    }
}

}  // namespace

int Show_DataBase_Error(Window* owner, int status) {
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text, "DataBase Error %d, refer to ERROR APPENDIX%s", status, cause_of(status));
    // The reports have no fixed length, so they are joined in a string and not in the bounded
    // buffer.
    std::string shown = text;
    const std::string notes = Take_Catalogue_Notes(false);
    if (!notes.empty()) shown += "\r" + notes;
    return message_box(owner, shown.c_str(), DATABASE_ERROR_CAPTION, MB_ICONEXCLAMATION | MB_RETRYCANCEL);
}

std::string Take_Catalogue_Notes(bool with_journal_note) {
    std::string notes;
    auto say = [&notes](const std::string& line) { notes += (notes.empty() ? "" : "\r") + line; };
    if (with_journal_note && rf_is_open(&catalogue)) {
        const char* note = rf_journal_note(&catalogue);
        if (note[0] != '\0') say(std::string(current_file) + ": " + note);
    }
    char report[RF_FILE_NAME_SIZE + 128];
    while (rf_take_side_report(report, sizeof report)) say(report);
    return notes;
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

// Stricter than Close_Catalogue: any status but these two stops the caller, and the box appears
// even when no catalogue is named.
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
    // When no absolute name can be had, the name as given is kept, which then depends on the
    // current directory.
    if (!dos_full_name(disk.text, current_path, sizeof current_path)) Copy_Bounded(current_path, sizeof current_path, disk.text);
}

// Does not close the engine handle; emptying current_file is what makes Catalogue_Is_Open false.
void Forget_Catalogue() {
    current_file[0] = '\0';
    current_path[0] = '\0';
    catalogue_access = CATALOGUE_WRITABLE;
}

int16_t Reopen_Previous_Catalogue() {
    if (!Catalogue_Is_Open()) return RF_NOT_OPEN;
    const DiskName typed = Disk_Name(current_file);
    // current_path is already in UTF-8, so it goes straight to open_disk_name; Open_Catalogue_File
    // would convert it a second time.
    const char* name = current_path[0] != '\0' ? current_path : typed.text;
    return open_disk_name(name);
}

bool Copy_Bounded(char* dest, int size, const char* text) {
    const size_t length = std::strlen(text);
    // The NUL counts: with a size of 128, 127 bytes fit and 128 are refused whole, not cut.
    // memmove allows `text` to overlap `dest`.
    if (length + 1 > static_cast<size_t>(size)) return false;
    std::memmove(dest, text, length + 1);
    return true;
}

bool Append_Bounded(char* dest, int size, const char* text) {
    const size_t have = std::strlen(dest);
    const size_t length = std::strlen(text);
    // With a size of 10 and "abc" in place, six more bytes fit (3 + 6 + 1 = 10) and seven do not.
    if (have + length + 1 > static_cast<size_t>(size)) return false;
    std::memmove(dest + have, text, length + 1);
    return true;
}
