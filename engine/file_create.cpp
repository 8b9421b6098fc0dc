// The create procedure, and rf_create on top of it. A new file holds the header block, an empty
// root leaf as block 0 and two zero blocks reserved for the first splits: 4096 bytes.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/file.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/le.h"
#include "engine/pos_file.h"
#include "platform/dos/dos.h"

namespace {

constexpr FileHeader NEW_FILE_HEADER = {0, 1, 1, 1, 0, 0};  // root, height, free, record, extent, counter

// Gives up a create after the file was made: nothing of it stays on disk.
int16_t create_failed(RecordFile* file, const char* name, int16_t result) {
    file_drop_os(file);
    dos_delete(name);
    file->state = RF_STATE_CLOSED;
    file->status = result;
    return result;
}

// The create's own open of the finished file failed. The file is whole on disk from the close on,
// and another process may have opened it in between (one that waits for the name to appear):
// such a file is theirs now and stays, reported as existing. Nobody else holding it, it goes.
int16_t reopen_failed(RecordFile* file, const char* name, int16_t result) {
    file_drop_os(file);
    const int16_t probe = dos_open(name, DOS_SHARE_EXCLUSIVE);
    if (probe < 0 && dos_exists(name)) {
        file->state = RF_STATE_CLOSED;
        file->status = RF_FILE_EXISTS;
        return RF_FILE_EXISTS;
    }
    dos_delete(name);
    if (probe >= 0) dos_close(probe);
    file->state = RF_STATE_CLOSED;
    file->status = result;
    return result;
}

// Writes `count` bytes at offset 0: RF_OK, RF_IO_ERROR when refused, RF_SHORT_WRITE when short.
int16_t write_at_start(int16_t handle, const uint8_t* bytes, uint16_t count) {
    const int32_t n = dos_write_at(handle, 0, bytes, count);
    if (n < 0) return RF_IO_ERROR;
    return n == count ? RF_OK : RF_SHORT_WRITE;
}

void build_empty_leaf(uint8_t* node) {
    std::memset(node, 0, BLOCK_SIZE);
    le_put16(node + NODE_LEVEL, 0);
    le_put16(node + NODE_COUNT, 0);
    le_put16(node + NODE_FREE, NODE_SPACE);
    le_put16(node + NODE_FIRST_CHILD, 0);
    le_put16(node + NODE_RIGHT, NO_BLOCK);
    le_put16(node + NODE_LEFT, NO_BLOCK);
}

// A journal or a position file under the new file's name was left by a catalogue that is gone:
// it is never to be used, least of all for this one.
void delete_stale_journal(const char* name) {
    char journal[RF_FILE_NAME_SIZE + 16];
    if (journal_name(name, journal, sizeof journal)) dos_delete(journal);
    pos_file_delete(name);
}

// Builds the empty catalogue in the file just made as `built_as` (handle in `file`): the header
// block, two reserved blocks, the root leaf; the close writes them and syncs the file. On failure
// the file is closed and deleted, and the result returned.
int16_t build_catalogue(RecordFile* file, const char* built_as) {
    uint8_t block[BLOCK_SIZE] = {};
    hdr_encode(NEW_FILE_HEADER, block);
    // Its identity, for its journals (engine/hdr.h); one that cannot be had now is given later.
    static const uint8_t none[HDR_ID_SIZE] = {};
    if (dos_random(block + HDR_CATALOGUE_ID, HDR_ID_SIZE) != 0 || std::memcmp(block + HDR_CATALOGUE_ID, none, HDR_ID_SIZE) == 0)
        std::memset(block + HDR_CATALOGUE_ID, 0, HDR_ID_SIZE);
    int16_t rc = write_at_start(file->file_handle, block, BLOCK_SIZE);
    if (rc != RF_OK) return create_failed(file, built_as, rc);

    rc = write_at_start(file->file_handle, block, HEADER_SIZE);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return create_failed(file, built_as, RF_IO_ERROR);
    }

    hdr_to_handle(NEW_FILE_HEADER, file);
    std::memcpy(file->file_name, built_as, std::strlen(built_as) + 1);
    file->write_policy = RF_WRITE_WHILE_MAKING;  // block writes wait in the cache until the close below

    if (blk_reserve(file) != RF_OK) return create_failed(file, built_as, RF_SHORT_WRITE);

    build_empty_leaf(block);
    rc = blk_write(file, block, 0);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return create_failed(file, built_as, RF_IO_ERROR);
    }

    file_mark(file, RF_STATE_OPEN);
    file->header_dirty = 1;
    rc = file_close(file);
    if (rc != RF_OK) return create_failed(file, built_as, rc);
    return RF_OK;
}

// Makes the file `name` (already checked free) under `name` itself, and builds it there. Used where
// the directory cannot give a file a second name: a power cut meanwhile may leave a file under
// `name` that is not yet a catalogue.
int16_t create_in_place(RecordFile* file, const char* name) {
    const int16_t handle = dos_create_new(name);
    if (handle < 0) return file->status = handle == DOS_FILE_EXISTS ? RF_FILE_EXISTS : RF_NOT_FOUND;
    file->file_handle = handle;
    file_prepare_handle(file, RF_ACCESS_EXCLUSIVE);
    delete_stale_journal(name);
    const int16_t rc = build_catalogue(file, name);
    if (rc != RF_OK) return rc;
    // The close synced the file's bytes; its name must survive a power loss too.
    if (dos_sync_directory(name) != 0) return create_failed(file, name, RF_IO_ERROR);
    return RF_OK;
}

// A temporary file of a create older than this and held by nobody was left by a create cut off by
// a crash or a kill. Its maker holds it from a moment after making it until it is done, so that one
// is never taken for stale as long as it is young.
constexpr int64_t STALE_TEMP_AGE_SECONDS = 60;

struct StaleSearch {
    const char* name;
    size_t name_length;
};

// Deletes `path` when it is a temporary file of a create of the name searched for (the name, a
// dot, a process number, the suffix) that is stale.
void delete_if_stale(const char* path, void* context) {
    const auto* search = static_cast<const StaleSearch*>(context);
    const size_t length = std::strlen(path), suffix = std::strlen(CREATE_TEMP_SUFFIX);
    if (length <= search->name_length + 1 + suffix || std::strncmp(path, search->name, search->name_length) != 0 ||
        path[search->name_length] != '.')
        return;
    for (size_t i = search->name_length + 1; i < length - suffix; ++i)
        if (path[i] < '0' || path[i] > '9') return;
    const int64_t age = dos_age_seconds(path);
    if (age < STALE_TEMP_AGE_SECONDS) return;
    const int16_t probe = dos_open(path, DOS_SHARE_EXCLUSIVE);
    if (probe < 0) return;  // being built, or not ours to judge
    dos_close(probe);
    dos_delete(path);
}

// Removes the temporary files that creates of `name` cut off by a crash left beside it.
void delete_stale_temps(const char* name) {
    const char* slash = std::strrchr(name, '/');
    char prefix[RF_FILE_NAME_SIZE + 2];
    if (std::snprintf(prefix, sizeof prefix, "%s.", slash == nullptr ? name : slash + 1) >= static_cast<int>(sizeof prefix))
        return;
    StaleSearch search{name, std::strlen(name)};
    dos_find_names(name, prefix, CREATE_TEMP_SUFFIX, delete_if_stale, &search);
}

// What create_whole leaves for the caller to do instead.
constexpr int16_t CREATE_IN_PLACE = 1;

// Builds the catalogue whole under a name of this process's own beside `name`, and only then gives
// it the name `name`, which must still be free: a crash at any moment leaves either no `name` or a
// complete, synced catalogue under it, and at most the temporary file. RF_OK, a failure (nothing
// left on disk), or CREATE_IN_PLACE when the directory can neither give a file a second name nor
// rename it without replacing.
int16_t create_whole(RecordFile* file, const char* name) {
    char temp[RF_FILE_NAME_SIZE];
    if (!create_temp_name(name, temp, sizeof temp)) return CREATE_IN_PLACE;
    // One left by an earlier process of this number, cut off while it created this name, and
    // those of other processes long gone.
    dos_delete(temp);
    delete_stale_temps(name);
    const int16_t handle = dos_create_new(temp);
    if (handle < 0) return file->status = RF_NOT_FOUND;
    file->file_handle = handle;
    file_prepare_handle(file, RF_ACCESS_EXCLUSIVE);
    // A second handle on the same open file keeps its exclusive guard past the close, so that no
    // opener of the new name gets in before the stale journal is gone.
    const int16_t guard = dos_dup(handle);
    if (guard < 0) return create_failed(file, temp, RF_NOT_FOUND);
    const int16_t rc = build_catalogue(file, temp);
    if (rc != RF_OK) {
        dos_close(guard);
        return rc;
    }
    const auto give_up = [&](int16_t result) {
        dos_close(guard);
        dos_delete(temp);
        file->state = RF_STATE_CLOSED;
        return file->status = result;
    };
    int16_t linked = dos_link_new(temp, name);
    // Without second names (FAT and some network file systems) the name moves instead, still
    // never onto one that exists.
    if (linked == DOS_NOT_SUPPORTED) linked = dos_rename_new(temp, name);
    if (linked == DOS_NOT_SUPPORTED) {
        give_up(RF_OK);
        return CREATE_IN_PLACE;
    }
    if (linked == DOS_FILE_EXISTS) return give_up(RF_FILE_EXISTS);
    if (linked != 0) return give_up(RF_NOT_FOUND);
    delete_stale_journal(name);
    dos_close(guard);
    dos_delete(temp);
    // The new name, and the temporary one gone, must survive a power loss.
    if (dos_sync_directory(name) != 0) return create_failed(file, name, RF_IO_ERROR);
    return RF_OK;
}

}  // namespace

bool create_temp_name(const char* name, char* out, size_t size) {
    const int n = std::snprintf(out, size, "%s.%ld%s", name, static_cast<long>(getpid()), CREATE_TEMP_SUFFIX);
    return n > 0 && static_cast<size_t>(n) < size;
}

int16_t file_create(RecordFile* file, const char* name, char mode) {
    if (!file_name_fits(name)) return RF_NOT_FOUND;
    file->detail_status = 0;
    file->access_mode = RF_ACCESS_EXCLUSIVE;
    // An existing file is never overwritten; one that appears while the new one is built keeps
    // the name too (the new one then goes).
    if (dos_exists(name)) return file->status = RF_FILE_EXISTS;

    int16_t rc = create_whole(file, name);
    if (rc == CREATE_IN_PLACE) rc = create_in_place(file, name);
    if (rc != RF_OK) return rc;

    rc = file_open(file, name, mode);
    if (rc != RF_OK) return reopen_failed(file, name, rc);
    hdr_counts_empty(file);  // the tree holds no entry yet
    return RF_OK;
}

int16_t rf_create(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_create(file, name, RF_ACCESS_EXCLUSIVE), work_buffer, work_buffer_size);
}
