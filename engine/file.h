// The open, create and close procedures behind rf_open, rf_create and rf_close, taking the access
// mode letter: RF_ACCESS_EXCLUSIVE or RF_ACCESS_SHARED. The public operations pass RF_ACCESS_EXCLUSIVE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/rf.h"

// Opens an existing catalogue file. RF_NOT_FOUND when it cannot be opened or its name does not fit
// file_name (nothing touched then); RF_BAD_HEADER, RF_SEEK_ERROR, RF_SHORT_READ for the header;
// RF_IO_ERROR when the root block cannot be read (cause in detail_status). On failure the file is
// closed and the handle not open. `read_only`: the handle refuses every change and writes nothing;
// exclusive access opens the file for reading only, exclusively as far as writers go (shared writers
// excepted), shared access takes the file lock shared with other readers (engine/lock.h).
int16_t file_open(RecordFile* file, const char* name, char mode, bool read_only = false);
// Creates a new, empty catalogue file and opens it. RF_FILE_EXISTS when the name exists (nothing is
// touched), RF_NOT_FOUND when it cannot be made; any later failure deletes the file again.
// The catalogue is built and synced under a temporary name beside `name` (create_temp_name) and
// then given its own name, which it takes only if that is still free; so a crash leaves either no
// file under `name` or an empty catalogue, and at most the temporary file. Where the directory
// cannot give a file a second name, the file is built under `name` itself.
int16_t file_create(RecordFile* file, const char* name, char mode);
// The temporary name this process builds a new catalogue `name` under: `name`, a dot, the process
// number and CREATE_TEMP_SUFFIX. False when it does not fit `size` bytes.
constexpr const char* CREATE_TEMP_SUFFIX = ".creating";
bool create_temp_name(const char* name, char* out, size_t size);
// The close procedure (rf_close).
int16_t file_close(RecordFile* file);

// True when the name fits RecordFile::file_name with its terminator.
bool file_name_fits(const char* name);
// Puts the handle in the state every open starts from (cursors empty, no locks, depths 0).
void file_prepare_handle(RecordFile* file, char mode);
// Writes the validity letters with state RF_STATE_OPEN or RF_STATE_CLOSED.
void file_mark(RecordFile* file, char state);
// Closes the operating-system file after forgetting its cached blocks, which nobody wrote back:
// the descriptor number may be reused by the next file opened. file_handle becomes -1.
void file_drop_os(RecordFile* file);
// Stores the caller's work buffer in the handle when `result` is success; returns `result`.
int16_t file_keep_work_buffer(RecordFile* file, int16_t result, char* work_buffer, int16_t size);
