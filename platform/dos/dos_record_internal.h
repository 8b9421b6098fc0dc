// What the file services tell the recorder (see dos_record.h). Each call does nothing unless a
// recording runs.
#pragma once

#include <cstdint>

bool dos_recording();
// Before a create: whether `name` exists (a create of an existing name truncates that file).
void dos_record_opened(const char* name, int16_t handle);
void dos_record_created(const char* name, int16_t handle, bool existed);
void dos_record_write(int16_t handle, int64_t offset, const void* src, uint32_t count);
void dos_record_size(int16_t handle, int64_t size);
void dos_record_sync(int16_t handle);
void dos_record_removed(const char* name);
void dos_record_moved(const char* from, const char* to);
void dos_record_linked(const char* from, const char* to);
void dos_record_dir_synced();
