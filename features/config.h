// The configuration file config.dat: the grid colours, the font picker's settings record, the grid
// font description and the open catalogue's name, saved by Configure / Save Configuration and read
// back once at start-up.
//
// config.dat is exactly 268 bytes, the four blocks one after another with no header, version or
// checksum. All numbers are little-endian.
//
//   offset size  block / member
//      0    44   grid colours: eleven uint32 RGB values 0x00BBGGRR (red in the low byte, top byte 0),
//                slots 0..10 in grid order
//     44    46   font picker settings record
//                   44  uint32 struct_size (46 once the font command has run, else 0)
//                   48  uint16 owner            50  uint16 device
//                   52  uint32 font description pointer
//                   56  int16  point size, tenths of a point
//                   58  uint32 flags (0x2041)   62  uint32 colour
//                   66  uint32 custom data      70  uint32 hook       74  uint32 template name
//                   78  uint16 instance         80  uint32 style
//                   84  uint16 font type (0x2000)
//                   86  int16  smallest size    88  int16  largest size (points)
//                the handles and pointers are those of the run that saved them and mean nothing
//                when read back
//     90    50   grid font description
//                   90  int16 height (< 0 character height in pixels, > 0 cell height, 0 default)
//                   92  int16 width     94  int16 escapement   96  int16 orientation
//                   98  int16 weight (0..1000)
//                  100  italic  101 underline  102 strike-out  103 character set
//                  104  output precision  105 clip precision  106 quality  107 pitch and family
//                  108  face name, 32 bytes, NUL-terminated
//    140   128   the open catalogue's name, NUL-terminated ("" when none is open); we write the
//                bytes after the NUL as zeros, and never read past the NUL
//
// Loading trusts nothing in the file: a file that is longer than 268 bytes is not read at all; a
// block that is short or whose contents cannot be ours (a colour with a non-zero top byte, a face
// name or catalogue name without its NUL, font metrics out of range) is reported and neither it nor
// any later block is used. Blocks before it stay in effect.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "features/fonts.h"

constexpr const char* CONFIG_FILE_NAME = "config.dat";
constexpr const char* CONFIG_TEMP_NAME = "config.new";   // a save in progress
constexpr int CONFIG_COLORS = 11;
constexpr int CONFIG_COLORS_BYTES = CONFIG_COLORS * 4;   // 44
constexpr int CONFIG_SETTINGS_BYTES = 46;
constexpr int CONFIG_FONT_BYTES = 50;
constexpr int CONFIG_NAME_SIZE = 128;
constexpr int CONFIG_FILE_SIZE =
    CONFIG_COLORS_BYTES + CONFIG_SETTINGS_BYTES + CONFIG_FONT_BYTES + CONFIG_NAME_SIZE;   // 268
static_assert(CONFIG_FILE_SIZE == 268);
static_assert(CONFIG_SETTINGS_BYTES == FONT_SETTINGS_BYTES);

// The font metrics a loaded description may have; the picker itself stays far inside them.
constexpr int CONFIG_FONT_HEIGHT_MAX = 500;   // pixels, either sign
constexpr int CONFIG_FONT_WIDTH_MAX = 500;
constexpr int CONFIG_FONT_WEIGHT_MAX = 1000;

constexpr const char* CONFIG_ERROR_CAPTION = "Config Error";

// The in-memory blocks that are saved and loaded, in file order.
struct ConfigBlocks {
    Color* colors;              // CONFIG_COLORS values
    FontSettings* settings;
    LogFont* font;
    char* file_name;            // CONFIG_NAME_SIZE bytes
};

// The four blocks' stored forms. The decoders answer false (and leave `out` alone) for bytes that
// cannot be one of ours.
void Encode_Colors(const Color* colors, uint8_t* out);
bool Decode_Colors(const uint8_t* in, Color* out);
void Encode_Font_Settings(const FontSettings& settings, uint8_t* out);
void Decode_Font_Settings(const uint8_t* in, FontSettings* out);
void Encode_Log_Font(const LogFont& font, uint8_t* out);
bool Decode_Log_Font(const uint8_t* in, LogFont* out);
void Encode_File_Name(const char* name, uint8_t* out);
bool Decode_File_Name(const uint8_t* in, char* out);

// Writes the blocks to config.dat in the current directory, reporting the step that fails (caption
// "Config Error"), or "Configuration Saved" (caption "Status"). 1 on success, 0 on failure; a
// failed save leaves config.dat as it was.
int Save_Config_Blocks(Window* owner, const ConfigBlocks& blocks);

// Reads config.dat from the current directory into the blocks, each applied once it has been read
// whole and found sound. The catalogue name goes to `name`, not to blocks.file_name (the caller
// opens it). A missing file is reported as "Configuration Not Saved" (caption "Default Config"),
// every other failure with caption "Config Error". Returns the blocks applied, 0 to 4.
int Load_Config_Blocks(Window* owner, const ConfigBlocks& blocks, char* name);

// Menu Save Configuration: the grid colours, the font picker's settings, the grid font and the open
// catalogue's name (empty when none is open). 1 on success, 0 on failure.
int Save_Configuration(Window* owner);

// At start-up, before the Controls bar exists: the saved colours and font, and the saved catalogue
// opened again. A catalogue that cannot be opened is reported ("Open Error") and none is open.
void Load_Configuration();
