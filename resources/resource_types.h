// The shapes of the program's resources: dialog templates, menus, accelerator tables and the string
// table. resources/ holds the program's own tables in these shapes (data only); platform/win builds
// windows from them. Texts are Windows-1252 bytes, zero-terminated, exactly as the program shows
// them. Positions and sizes of dialogs and controls are in dialog units.
#pragma once

#include <cstdint>

enum class ControlKind : uint8_t {
    Edit,               // single- or multi-line edit box (see the style flags)
    PushButton,
    DefaultPushButton,
    Text,               // static text, left-aligned
    RightText,          // static text, right-aligned
    CenterText,         // static text, centred
    Frame,              // a rectangle frame
    ListBox,
    DropDownList,
    PictureButton,      // owner-drawn button: its dialog is asked to draw it
    ProgressBar,        // a bar filled from the left, 0 to 100 percent (progress_set_pos)
};

// Control style flags.
enum : uint32_t {
    CTL_AUTO_HSCROLL = 1u << 0,    // edit scrolls horizontally as the user types
    CTL_MULTILINE = 1u << 1,
    CTL_READONLY = 1u << 2,
    CTL_DISABLED = 1u << 3,
    CTL_KEEP_SELECTION = 1u << 4,  // edit keeps its selection visible without the focus
    CTL_SORTED = 1u << 5,          // list box / drop-down keeps its items sorted
    CTL_NOTIFY = 1u << 6,          // list box reports clicks and double-clicks
    CTL_VSCROLL = 1u << 7,
    CTL_BORDER = 1u << 8,
    CTL_GROUP = 1u << 9,
    CTL_NO_TABSTOP = 1u << 10,
    CTL_WANT_RETURN = 1u << 11,    // multi-line edit takes Enter as a new line
    CTL_PATH_ELLIPSIS = 1u << 12,  // text on one line; too long, it shows its end after an ellipsis
};

struct DialogItem {
    int16_t id;
    ControlKind kind;
    const char* text;   // caption or initial text; "" for none
    int16_t x, y, cx, cy;
    uint32_t style;     // CTL_* flags
};

// Dialog style flags.
enum : uint32_t {
    DLG_MODAL_FRAME = 1u << 0,
    DLG_CAPTION = 1u << 1,     // title bar
    DLG_SYSMENU = 1u << 2,
    DLG_CHILD = 1u << 3,       // a child of its owner (the Controls bar), no frame
};

struct DialogTemplate {
    const char* name;           // "ADD", "CONTROLS", ...
    const char* caption;
    const char* font_name;      // "" for the system font
    int16_t font_points;
    int16_t x, y, cx, cy;
    uint32_t style;             // DLG_* flags
    const DialogItem* items;    // in template order, which is also the tab order
    int16_t item_count;
};

// Menus as a flat list in display order; `depth` nests pop-ups (0 = the menu bar's own items).
// A pop-up is an item with MENU_POPUP whose children follow it with depth + 1.
enum : uint8_t { MENU_POPUP = 1, MENU_SEPARATOR = 2 };
struct MenuItem {
    uint8_t depth;
    uint8_t flags;
    const char* text;   // "&" marks the mnemonic, "\t" separates the shortcut text
    int16_t command;    // 0 for pop-ups and separators
};
struct MenuResource {
    const char* name;
    const MenuItem* items;
    int16_t item_count;
};

// Virtual key codes of the keys the program's tables and handlers name.
enum : uint16_t {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
    VK_DELETE = 0x2E, VK_F1 = 0x70,
    // Letters and digits are their ASCII upper-case codes ('M' = 0x4D).
};

enum : uint8_t { ACC_CONTROL = 1, ACC_SHIFT = 2, ACC_ALT = 4 };
struct Accelerator {
    uint16_t key;       // a VK_* code
    uint8_t modifiers;  // ACC_* flags
    int16_t command;
};
struct AcceleratorTable {
    const char* name;
    const Accelerator* entries;
    int16_t entry_count;
};

struct StringEntry {
    int16_t id;
    const char* text;
};

// Lookups by name, implemented by resources/: null (or, for strings, null) when absent, so that a
// caller can report the missing resource.
const DialogTemplate* find_dialog_template(const char* name);
const MenuResource* find_menu(const char* name);
const AcceleratorTable* find_accelerators(const char* name);
const char* find_string(int16_t id);
