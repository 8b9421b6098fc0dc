/*
 * Turns a numeric status into the spelling of its constant, for output that people read. One
 * switch picks a string literal, so the result lives as long as the program, needs no freeing and
 * must not be written to. No state is kept between calls, and a number without a case still gives
 * a printable text, not null.
 */
#include "engine/rf.h"

const char* rf_status_name(int16_t status) {
    // Each constant needs its own case, since the text is not derived from the number; one added
    // without a case here falls through to the fallback. Two constants with the same value would
    // not compile, so a number has one name at most.
    switch (status) {
    case RF_OK: return "RF_OK";
    case RF_FOUND_GREATER: return "RF_FOUND_GREATER";
    case RF_FOUND_LESSER: return "RF_FOUND_LESSER";
    case RF_NOT_FOUND: return "RF_NOT_FOUND";
    case RF_BAD_ARGUMENT: return "RF_BAD_ARGUMENT";
    case RF_NOT_OPEN: return "RF_NOT_OPEN";
    case RF_IO_ERROR: return "RF_IO_ERROR";
    case RF_BAD_HEADER: return "RF_BAD_HEADER";
    case RF_SEEK_ERROR: return "RF_SEEK_ERROR";
    case RF_SHORT_WRITE: return "RF_SHORT_WRITE";
    case RF_SHORT_READ: return "RF_SHORT_READ";
    case RF_PIECE_GAP: return "RF_PIECE_GAP";
    case RF_NO_CURRENT: return "RF_NO_CURRENT";
    case RF_NO_DATA: return "RF_NO_DATA";
    case RF_DICT_MISMATCH: return "RF_DICT_MISMATCH";
    case RF_BAD_CHECKSUM: return "RF_BAD_CHECKSUM";
    case RF_BAD_DATA_TYPE: return "RF_BAD_DATA_TYPE";
    case RF_BAD_KEY_TYPE: return "RF_BAD_KEY_TYPE";
    case RF_BAD_DUP_RULE: return "RF_BAD_DUP_RULE";
    case RF_BAD_LENGTH: return "RF_BAD_LENGTH";
    case RF_STRING_TOO_LONG: return "RF_STRING_TOO_LONG";
    case RF_BAD_KEY_NUMBER: return "RF_BAD_KEY_NUMBER";
    case RF_RECORD_TOO_LONG: return "RF_RECORD_TOO_LONG";
    case RF_FILE_EXISTS: return "RF_FILE_EXISTS";
    case RF_TREE_DAMAGED: return "RF_TREE_DAMAGED";
    case RF_NO_BLOCKS: return "RF_NO_BLOCKS";
    case RF_DISK_FULL: return "RF_DISK_FULL";
    case RF_NEEDS_RECOVERY: return "RF_NEEDS_RECOVERY";
    case RF_UNSAFE_JOURNAL: return "RF_UNSAFE_JOURNAL";
    case RF_OPEN_LOCK_FAILED: return "RF_OPEN_LOCK_FAILED";
    case RF_LOCK_FAILED: return "RF_LOCK_FAILED";
    case RF_KEY_LOCKED: return "RF_KEY_LOCKED";
    case RF_LOCKED_BY_SELF: return "RF_LOCKED_BY_SELF";
    case RF_NOT_LOCKED: return "RF_NOT_LOCKED";
    case RF_RECORD_LOCKED: return "RF_RECORD_LOCKED";
    case RF_SLOT_LOST: return "RF_SLOT_LOST";
    }
    // Reached when no case matched; the number itself is not in the text, so a caller who needs it
    // must print it as well.
    return "RF_UNKNOWN";
}
