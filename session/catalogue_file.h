// The one open catalogue: its engine handle, the name it was opened by, the work area handed to the
// engine, and the messages every feature shows for an engine failure or a failed close.
#pragma once

#include <cstdint>
#include <string>

#include "books/book_record.h"
#include "engine/rf.h"
#include "platform/win/win.h"

constexpr int CATALOGUE_NAME_SIZE = 128;       // current_file and every name typed: 127 bytes + NUL
constexpr int CATALOGUE_WORK_SIZE = BOOK_WORK_BUFFER_SIZE;   // handed to rf_create / rf_open
// The engine's block cache in the program (rf_set_cache_blocks): 8 MiB of blocks hold a catalogue
// of about 30,000 books whole; in a larger one a screen of books costs a few dozen reads of the
// file, which nobody sees, and the program's memory stays low at any size.
constexpr int32_t CATALOGUE_CACHE_BLOCKS = 8192;

constexpr const char* DATABASE_ERROR_CAPTION = "DataBase Error";

// The open catalogue's name as typed or chosen; "" when none is open.
extern char current_file[CATALOGUE_NAME_SIZE];
// The same catalogue's absolute name as the file system spells it (see Disk_Name), taken when it
// was opened: a fall-back re-open uses it, since browsing in the Open dialog changes the current
// directory.
extern char current_path[RF_FILE_NAME_SIZE];
extern RecordFile catalogue;
extern char catalogue_work[CATALOGUE_WORK_SIZE];

inline bool Catalogue_Is_Open() { return current_file[0] != '\0'; }
// Whether the engine holds the handle open (false after EXIT closed it, or a failed re-open).
inline bool Catalogue_Handle_Open() { return rf_is_open(&catalogue); }

// "DataBase Error %d, refer to ERROR APPENDIX" with Retry and Cancel, and on a second line the
// cause for a full catalogue or a full disk, then the engine's reports about side files made since
// they were last shown (a journal that cannot be made safely, so changes are refused); returns the
// button pressed.
int Show_DataBase_Error(Window* owner, int status);

// What the engine says, in its own words, of the files it keeps beside catalogues: each report of a
// side file it left alone (rf_take_side_report), one a line ("\r" before each but the first), and
// for `with_journal_note` what the open of `catalogue` found of a journal it did not apply
// (rf_journal_note). A report is taken as it is said: never said twice. "" when there is nothing.
std::string Take_Catalogue_Notes(bool with_journal_note);
// The caption of the box that says them once a catalogue is open.
constexpr const char* CATALOGUE_NOTE_CAPTION = "DataBase Note";

// rf_close on the catalogue. A negative status while current_file names a catalogue is shown as
// "Error %d Closing Database". Returns the status.
int16_t Close_Catalogue(Window* owner);

// A close before a New or an Open reuses the handle: true when it may go on (closed, or nothing was
// open); otherwise "Error %d Closing Database" has been shown and the catalogue is still open.
bool Close_Before_Reuse(Window* owner);

// A catalogue name as the program holds it (Windows-1252, as typed, listed or saved in config.dat)
// spelt as the file system stores names (UTF-8). Every call that reaches the file itself (open,
// create, exists, delete) takes this form, so that a name with an accented letter finds the file
// the Open dialog lists under it.
struct DiskName {
    char text[RF_FILE_NAME_SIZE];
};
DiskName Disk_Name(const char* name);

// Makes `name` the open catalogue's name (and its absolute form the fall-back's); the caller has
// just opened or created it.
void Remember_Catalogue(const char* name);
// Forgets the catalogue: no name, nothing open.
void Forget_Catalogue();

// Opens the catalogue that was open before a failed New or Open again, by its absolute name.
// Returns the engine's status; RF_NOT_OPEN when no catalogue had been open.
int16_t Reopen_Previous_Catalogue();

// Why the open catalogue's books cannot be changed: CATALOGUE_WRITABLE, or the file may only be read
// (it was opened read-only), or the folder that holds it cannot be written (no journal can be
// made beside it, and without one no change is kept safe).
enum CatalogueAccess : int { CATALOGUE_WRITABLE, CATALOGUE_READ_ONLY_FILE, CATALOGUE_READ_ONLY_FOLDER };
extern CatalogueAccess catalogue_access;

// Opens `name` (as the program holds it) into `catalogue`: for writing, or read-only when this user
// may only read the file; sets catalogue_access. The engine's status.
int16_t Open_Catalogue_File(const char* name);
// Why `name` could not be opened with `status` (no such file, permission denied, a folder, in use
// by another program, not a catalogue, damaged, needs recovery); "" when no cause can be told.
const char* Open_Failure_Cause(const char* name, int16_t status);
// `first_line` and, on a second line, why `name` could not be opened with `status`: no such file,
// permission denied, a folder, in use by another program, not a catalogue, damaged, needs recovery.
void Show_Open_Error(Window* owner, const char* first_line, const char* caption, const char* name, int16_t status);
// For the commands that change books: false when the catalogue's books can be changed; otherwise
// says why not in a box owned by `owner` and returns true.
bool Refuse_Read_Only(Window* owner);

// Set when a count, a positioning, a step or a read of the open catalogue met damage (a block that
// fails its checks or cannot be read); cleared when a catalogue is opened or made.
extern bool catalogue_damaged;
// Notes `status` when it is one of damage.
void Note_Catalogue_Damage(int16_t status);
// What the open of a damaged catalogue says once.
constexpr const char* DAMAGED_CATALOGUE_TEXT =
    "This catalogue is damaged; the books after the damage may not show. Run shelfdb recover to save them.";

// Copies `text` into `dest` of `size` bytes; false (dest unchanged) when it does not fit.
bool Copy_Bounded(char* dest, int size, const char* text);
// Appends `text` to the string in `dest` of `size` bytes; false (dest unchanged) when it does not fit.
bool Append_Bounded(char* dest, int size, const char* text);
