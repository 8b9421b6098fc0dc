// The open procedure, and rf_open on top of it.
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/file.h"
#include "engine/hdr.h"
#include "engine/le.h"
#include "platform/dos/dos.h"

namespace {

// Shared access is not built yet: a shared request opens exclusively, as it does where the file
// services offer no sharing.
bool shared_access_available() { return false; }

// Gives up an open after the file was opened: the file is closed, the open's change ended.
int16_t open_failed(RecordFile* file, int16_t result) {
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    file_drop_os(file);
    file->state = 'C';
    file->status = result;
    return result;
}

}  // namespace

int16_t file_open(RecordFile* file, const char* name, char mode) {
    if (!file_name_fits(name)) return RF_NOT_FOUND;
    if (mode == 'S' && (dos_version() < DOS_VERSION_SHARING || !shared_access_available())) mode = 'E';
    file->detail_status = 0;

    const int16_t handle = dos_open(name, DOS_SHARE_EXCLUSIVE);
    if (handle < 0) {
        file->status = RF_NOT_FOUND;
        return RF_NOT_FOUND;
    }
    file->file_handle = handle;
    file_prepare_handle(file, mode);
    file->write_depth = static_cast<uint8_t>(file->write_depth + 1);  // the open's own change

    uint8_t bytes[HEADER_SIZE];
    int16_t rc = hdr_read(file, bytes);
    if (rc != RF_OK) {
        file->detail_status = engine().io_status;
        return open_failed(file, rc);
    }
    // Nothing the header says is used unless it can describe this file.
    FileHeader header;
    hdr_decode(bytes, &header);
    if (!hdr_plausible(header, dos_file_size(handle))) return open_failed(file, RF_BAD_HEADER);
    hdr_to_handle(header, file);
    file->header_dirty = 0;

    uint8_t* root = engine().work;
    rc = blk_read(file, file->root_block, root);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return open_failed(file, RF_IO_ERROR);
    }
    if (le_get16(root + NODE_LEVEL) != file->tree_height - 1) return open_failed(file, RF_BAD_HEADER);

    file_mark(file, 'O');
    file->write_policy = mode == 'E' ? 3 : 1;
    file->field_checks = 1;
    std::memcpy(file->file_name, name, std::strlen(name) + 1);

    // End the open's change with the flush; an open that reports failure does not keep the file.
    if (dos_disk_reset(handle) != 0) return open_failed(file, RF_IO_ERROR);
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    file->status = RF_OK;
    return RF_OK;
}

int16_t rf_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_open(file, name, 'E'), work_buffer, work_buffer_size);
}
