/*
 * Turns the four configuration blocks into fixed little-endian byte images and back, and carries
 * them to and from disk with a message box for the outcome. A save encodes every block first,
 * writes them in order to a temporary file and renames that over the real one. A load goes block
 * by block, decoding each straight after reading it, and the count of blocks applied selects the
 * error message. The program's own entry points run the same code on the live globals, so a load
 * changes the running colours and fonts directly. The catalogue name comes back separately,
 * because it must be opened and not just stored.
 */
#include "features/config.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "session/catalogue_file.h"
#include "features/catalogue_open.h"
#include "session/grid.h"
#include "session/program_windows.h"

namespace {

constexpr const char* SAVED_TEXT = "Configuration Saved";
constexpr const char* SAVED_CAPTION = "Status";
constexpr const char* NOT_SAVED_TEXT = "Configuration Not Saved\r   Assuming Defaults";
constexpr const char* NOT_SAVED_CAPTION = "Default Config";
constexpr const char* TOO_LONG_TEXT = "Configuration file is longer than 268 bytes\r   Assuming Defaults";

// Bytes are stored one at a time, so neither the host's byte order nor alignment matters; the
// settings record has 32-bit values at offsets such as 14. The value 0x2041 is stored as 0x41,
// 0x20.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The high half is widened to 32 bits before the shift; as a plain int, a half of 0x8000 or more
// would be shifted into the sign bit.
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }

bool within(int value, int low, int high) { return value >= low && value <= high; }

void config_error(Window* owner, const char* text) {
    message_box(owner, text, CONFIG_ERROR_CAPTION, MB_ICONERROR);
}

// One block written whole; a short write (a full disk) fails like an error.
bool write_block(int16_t handle, const uint8_t* bytes, uint16_t size) {
    return dos_write(handle, bytes, size) == size;
}

// One block read whole; the end of the file within it fails like an error.
bool read_block(int16_t handle, uint8_t* bytes, uint16_t size) {
    return dos_read(handle, bytes, size) == size;
}

// The table is indexed by the number of blocks applied, which is also the zero-based number of the
// block that failed: 2 applied means the third block stopped the load, "Error Reading Log Fonts".
// A complete load returns 4, which has no entry, so the count must be tested before indexing.
constexpr int CONFIG_BLOCKS = 4;
// The message of a load that stops at block n.
constexpr const char* LOAD_FAILURES[CONFIG_BLOCKS] = {"Error Reading Colors", "Error Reading Fonts",
                                                      "Error Reading Log Fonts", "Error reading Filename"};

}  // namespace


void Encode_Colors(const Color* colors, uint8_t* out) {
    for (int i = 0; i < CONFIG_COLORS; ++i) put32(out + 4 * i, colors[i]);
}

bool Decode_Colors(const uint8_t* in, Color* out) {
    // The top bytes are all checked in a first pass, so a bad last colour cannot leave the earlier
    // ones already overwritten. For slot 5 the byte tested is 4 * 5 + 3 = 23.
    for (int i = 0; i < CONFIG_COLORS; ++i) {
        if (in[4 * i + 3] != 0) return false;
    }
    for (int i = 0; i < CONFIG_COLORS; ++i) out[i] = get32(in + 4 * i);
    return true;
}

// Members go to explicit offsets instead of being copied as a struct, which keeps the compiler's
// padding out of the file. The offsets leave no gaps and end at 44 + 2 = 46; a change here needs
// the same change in Decode_Font_Settings.
void Encode_Font_Settings(const FontSettings& s, uint8_t* out) {
    put32(out + 0, s.struct_size);
    put16(out + 4, s.owner);
    put16(out + 6, s.device);
    put32(out + 8, s.log_font);
    put16(out + 12, static_cast<uint16_t>(s.point_size));
    put32(out + 14, s.flags);
    put32(out + 18, s.color);
    put32(out + 22, s.custom_data);
    put32(out + 26, s.hook);
    put32(out + 30, s.template_name);
    put16(out + 34, s.instance);
    put32(out + 36, s.style);
    put16(out + 40, s.font_type);
    put16(out + 42, static_cast<uint16_t>(s.size_min));
    put16(out + 44, static_cast<uint16_t>(s.size_max));
}

// Any 46 bytes are accepted, so this block can fail a load only by being short. The casts to
// int16_t restore the sign that the unsigned read drops.
void Decode_Font_Settings(const uint8_t* in, FontSettings* s) {
    s->struct_size = get32(in + 0);
    s->owner = get16(in + 4);
    s->device = get16(in + 6);
    s->log_font = get32(in + 8);
    s->point_size = static_cast<int16_t>(get16(in + 12));
    s->flags = get32(in + 14);
    s->color = get32(in + 18);
    s->custom_data = get32(in + 22);
    s->hook = get32(in + 26);
    s->template_name = get32(in + 30);
    s->instance = get16(in + 34);
    s->style = get32(in + 36);
    s->font_type = get16(in + 40);
    s->size_min = static_cast<int16_t>(get16(in + 42));
    s->size_max = static_cast<int16_t>(get16(in + 44));
}

void Encode_Log_Font(const LogFont& f, uint8_t* out) {
    put16(out + 0, static_cast<uint16_t>(f.height));
    put16(out + 2, static_cast<uint16_t>(f.width));
    put16(out + 4, static_cast<uint16_t>(f.escapement));
    put16(out + 6, static_cast<uint16_t>(f.orientation));
    put16(out + 8, static_cast<uint16_t>(f.weight));
    // The order of this array is the file order of bytes 10 to 17, and Decode_Log_Font picks them
    // up by the same positions.
    const uint8_t flags[8] = {f.italic,        f.underline,      f.strike_out, f.char_set,
                              f.out_precision, f.clip_precision, f.quality,    f.pitch_and_family};
    std::memcpy(out + 10, flags, sizeof flags);
    std::memcpy(out + 18, f.face_name, sizeof f.face_name);
}

bool Decode_Log_Font(const uint8_t* in, LogFont* out) {
    // Built in a local and copied out only after the checks pass, so a refused block leaves the
    // caller's font untouched.
    LogFont f{};
    f.height = static_cast<int16_t>(get16(in + 0));
    f.width = static_cast<int16_t>(get16(in + 2));
    f.escapement = static_cast<int16_t>(get16(in + 4));
    f.orientation = static_cast<int16_t>(get16(in + 6));
    f.weight = static_cast<int16_t>(get16(in + 8));
    f.italic = in[10];
    f.underline = in[11];
    f.strike_out = in[12];
    f.char_set = in[13];
    f.out_precision = in[14];
    f.clip_precision = in[15];
    f.quality = in[16];
    f.pitch_and_family = in[17];
    if (std::memchr(in + 18, 0, sizeof f.face_name) == nullptr) return false;
    // Height may have either sign, so -16 passes, while stored bytes F0 7F give 32752 and are
    // refused. A width stored as 0x8000 becomes negative and fails the lower bound.
    if (!within(f.height, -CONFIG_FONT_HEIGHT_MAX, CONFIG_FONT_HEIGHT_MAX) ||
        !within(f.width, 0, CONFIG_FONT_WIDTH_MAX) || !within(f.weight, 0, CONFIG_FONT_WEIGHT_MAX)) {
        return false;
    }
    std::memcpy(f.face_name, in + 18, sizeof f.face_name);
    *out = f;
    return true;
}

void Encode_File_Name(const char* name, uint8_t* out) {
    std::memset(out, 0, CONFIG_NAME_SIZE);
    const void* end = std::memchr(name, 0, CONFIG_NAME_SIZE);
    // A name with no NUL in its 128 bytes is cut to 127, so the last byte keeps the zero from the
    // memset and the stored name can always be decoded. "books.db" has length 8, leaving bytes 8
    // to 127 zero.
    const size_t length = end == nullptr ? CONFIG_NAME_SIZE - 1 : static_cast<const char*>(end) - name;
    std::memcpy(out, name, length);
}

bool Decode_File_Name(const uint8_t* in, char* out) {
    const void* end = std::memchr(in, 0, CONFIG_NAME_SIZE);
    // Tested before `out` is touched, so the caller's name survives a refusal.
    if (end == nullptr) return false;
    std::memset(out, 0, CONFIG_NAME_SIZE);
    std::memcpy(out, in, static_cast<const uint8_t*>(end) - in);
    return true;
}

int Save_Config_Blocks(Window* owner, const ConfigBlocks& blocks) {
    uint8_t colors[CONFIG_COLORS_BYTES], settings[CONFIG_SETTINGS_BYTES], font[CONFIG_FONT_BYTES],
        name[CONFIG_NAME_SIZE];
    Encode_Colors(blocks.colors, colors);
    Encode_Font_Settings(*blocks.settings, settings);
    Encode_Log_Font(*blocks.font, font);
    Encode_File_Name(blocks.file_name, name);

    // The blocks go to a file of their own first, which takes config.dat's place only once it is
    // whole: a save that fails half-way (a full disk) leaves the configuration saved before.
    const int16_t handle = dos_create(CONFIG_TEMP_NAME);
    if (handle < 0) {
        config_error(owner, "Error creating Configuration file");
        return 0;
    }
    // The chain stops at the first block that fails, and `failure` keeps that step's message. Each
    // write continues where the last one ended, so the order of the calls is the file's layout.
    const char* failure = nullptr;
    if (!write_block(handle, colors, sizeof colors)) {
        failure = "Error Writing Colors";
    } else if (!write_block(handle, settings, sizeof settings)) {
        failure = "Error Writing Choose Fonts";
    } else if (!write_block(handle, font, sizeof font)) {
        failure = "Error Writing Log Fonts";
    } else if (!write_block(handle, name, sizeof name)) {
        failure = "Error Writing Filename";
    }
    // The new file's bytes reach the disk before its name replaces the old one's, and the name after.
    if (failure == nullptr && dos_sync_all(handle) != 0) failure = "Error creating Configuration file";
    // The handle is closed whether or not a write failed, and the result is kept apart so that it
    // cannot replace an earlier message.
    const bool closed = dos_close(handle) == 0;
    // The rename is reached only when the writes, the sync and the close have all succeeded.
    if (failure == nullptr && (!closed || dos_rename(CONFIG_TEMP_NAME, CONFIG_FILE_NAME) != 0)) {
        failure = "Error creating Configuration file";
    }
    // Saved from here on; a directory that cannot be synced only leaves the name to the system.
    if (failure == nullptr) dos_sync_directory(CONFIG_FILE_NAME);
    if (failure != nullptr) {
        // Every failure after the create passes through here, so an abandoned temporary file is
        // removed before the user is told.
        dos_delete(CONFIG_TEMP_NAME);
        config_error(owner, failure);
        return 0;
    }
    message_box(owner, SAVED_TEXT, SAVED_CAPTION, MB_ICONINFORMATION);
    return 1;
}

namespace {

// Reads and applies the blocks in file order up to the first one that is short or unsound; returns
// how many were applied.
int read_blocks(int16_t handle, const ConfigBlocks& blocks, char* name) {
    uint8_t colors[CONFIG_COLORS_BYTES];
    // Each return value is the number of blocks already applied, whether this one was short or
    // refused by its decoder. Earlier blocks are not rolled back.
    if (!read_block(handle, colors, sizeof colors) || !Decode_Colors(colors, blocks.colors)) return 0;
    uint8_t settings[CONFIG_SETTINGS_BYTES];
    if (!read_block(handle, settings, sizeof settings)) return 1;
    Decode_Font_Settings(settings, blocks.settings);
    uint8_t font[CONFIG_FONT_BYTES];
    if (!read_block(handle, font, sizeof font) || !Decode_Log_Font(font, blocks.font)) return 2;
    uint8_t stored_name[CONFIG_NAME_SIZE];
    if (!read_block(handle, stored_name, sizeof stored_name) || !Decode_File_Name(stored_name, name)) return 3;
    return CONFIG_BLOCKS;
}

}  // namespace

int Load_Config_Blocks(Window* owner, const ConfigBlocks& blocks, char* name) {
    // Emptied first, so every early exit leaves "" and the caller can test the name alone to see
    // whether there is a catalogue to open.
    name[0] = '\0';
    const int16_t handle = dos_open(CONFIG_FILE_NAME, DOS_SHARE_EXCLUSIVE);
    if (handle < 0) {
        message_box(owner, NOT_SAVED_TEXT, NOT_SAVED_CAPTION, MB_ICONERROR);
        return 0;
    }
    // Tested before any block is applied, because read_blocks stops after 268 bytes and would not
    // notice extra ones. A file that is too short passes here and is reported by the block it ends
    // in.
    if (dos_file_size(handle) > CONFIG_FILE_SIZE) {
        dos_close(handle);
        config_error(owner, TOO_LONG_TEXT);
        return 0;
    }

    const int applied = read_blocks(handle, blocks, name);
    dos_close(handle);
    if (applied < CONFIG_BLOCKS) config_error(owner, LOAD_FAILURES[applied]);
    return applied;
}

// ---- The program's own blocks.

namespace {

constexpr const char* OPEN_FAILED_TEXT = "Error Opening Filename specified in Save Configuration";
constexpr const char* OPEN_FAILED_CAPTION = "Open Error";

// The blocks are passed as bare pointers without sizes, so the encoders and decoders would run
// past the program's arrays, or miss part of them, if these constants drifted apart.
static_assert(CONFIG_COLORS == GRID_COLORS);
static_assert(CONFIG_NAME_SIZE == CATALOGUE_NAME_SIZE);

// These point at the live globals. A load writes through the first three and leaves current_file
// alone.
ConfigBlocks program_blocks() { return {grid_colors, &font_settings, &grid_font, current_file}; }

}  // namespace

int Save_Configuration(Window* owner) { return Save_Config_Blocks(owner, program_blocks()); }

void Load_Configuration() {
    char name[CONFIG_NAME_SIZE];
    const int applied = Load_Config_Blocks(main_window, program_blocks(), name);
    // Once its block is read, the saved description is the grid font (an unchosen one is all zero
    // and keeps the default font).
    if (applied >= 3) grid_font_chosen = 1;
    // Covers a missing or damaged file, already reported by the load, and a configuration saved
    // with no catalogue open.
    if (name[0] == '\0') return;
    // Done before the open, so that a failed open returns with no catalogue remembered; the new
    // name is recorded only after success.
    Forget_Catalogue();
    const int16_t opened = Open_Catalogue_File(name);
    if (opened != RF_OK) {
        Show_Open_Error(main_window, OPEN_FAILED_TEXT, OPEN_FAILED_CAPTION, name, opened);
        return;
    }
    Remember_Catalogue(name);
    Show_Opened_Grid();
}
