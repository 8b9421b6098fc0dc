// The numbers that tie the resource tables to the code that uses them, each defined here once: the
// menu and shortcut commands, the string table's entries, and the control ids of the dialog
// templates that the code reads or writes. Controls no code reaches (plain labels) keep their
// number in the template alone.
#pragma once

// ---- Menu commands (WM_COMMAND from the menu or a shortcut key), in menu order.
enum : int {
    CMD_NEW = 4000,
    CMD_OPEN = 4001,
    // The reports: 4002..4006 are the list reports.
    REPORT_TITLE_FIRST_LAST = 4002,
    REPORT_AUTHOR_TITLE = 4003,
    REPORT_PUBLISHER_TITLE = 4004,
    REPORT_SUBJECT_TITLE = 4005,
    REPORT_LOCATION_TITLE = 4006,
    REPORT_COMPLETE = 4007,
    CMD_EXIT = 4008,
    CMD_ADD = 4009,
    CMD_MODIFY = 4010,
    CMD_DELETE = 4011,
    // Colour of: the column headers, each field's text, the highlight; the grid's lines and the
    // pages' text came last and have numbers of their own.
    CMD_COLOR_HEADERS = 4012,
    CMD_COLOR_TITLE = 4013,
    CMD_COLOR_AUTHOR_FIRST = 4014,
    CMD_COLOR_AUTHOR_LAST = 4015,
    CMD_COLOR_PUBLISHER = 4016,
    CMD_COLOR_SUBJECT = 4017,
    CMD_COLOR_LOCATION = 4018,
    CMD_COLOR_HIGHLIGHT = 4019,
    CMD_COLOR_GRID = 10038,
    CMD_COLOR_PAGES = 10039,
    CMD_FONTS = 4020,
    CMD_SAVE_CONFIGURATION = 4021,
    CMD_VIEW_BY = 4022,
    // The statistics of one field: 4023..4027.
    CMD_STATS_AUTHOR_FIRST = 4023,
    CMD_STATS_AUTHOR_LAST = 4024,
    CMD_STATS_PUBLISHER = 4025,
    CMD_STATS_SUBJECT = 4026,
    CMD_STATS_LOCATION = 4027,
    CMD_PAGE_STATS = 4028,
    CMD_HELP_CONTENTS = 4029,
    CMD_HELP_SEARCH = 4030,
    CMD_HELP_ON_HELP = 4031,
    CMD_ABOUT = 4032,
    // Added after the others, below the File menu's first items.
    CMD_IMPORT = 4033,
    CMD_EXPORT = 4034,
};

// ---- The string table: the texts of a resource that is missing (a number space of its own).
enum : int {
    STR_CANNOT_RUN = 4000,
    STR_CANNOT_CREATE_DIALOG = 4001,
    STR_CANNOT_LOAD_MENU = 4002,
    STR_CANNOT_LOAD_ICON = 4003,
    STR_CANNOT_LOAD_BITMAP = 4004,
};

// ---- Controls, by dialog template.
// CONTROLS: the bar over the grid.
enum : int {
    IDC_BAR_MODIFY = 10024,
    IDC_BAR_DELETE = 10025,
    IDC_BAR_ADD = 10026,
    IDC_BAR_SEARCH = 10028,
    IDC_BAR_RECORD_LABEL = 108,   // "Record :", the highlighted book's number follows it
    IDC_BAR_OF_LABEL = 110,       // "of..", the number of books follows it
};

// ADD: eight edit boxes in book-form order, its button and its two pictures (which UPDATE and
// DELETE share).
enum : int {
    IDC_ADD_TITLE = 10015,   // the first of the eight edit boxes
    IDC_ADD_PAGES = 10020,
    IDC_ADD_COMMENTS = 10022,
    IDC_ADD_RECORD = 10023,  // "ADD this Record"
    IDC_BOOK_PICTURE_LEFT = 116,
    IDC_BOOK_PICTURE_RIGHT = 123,
};

// UPDATE (Modify) and DELETE: the same eight edit boxes, and each one's button.
enum : int {
    IDC_BOOK_TITLE = 10041,  // the first of the eight edit boxes
    IDC_BOOK_PAGES = 10046,
    IDC_BOOK_COMMENTS = 10048,
    IDC_MODIFY_RECORD = 10049,  // "UPDATE this Record"
    IDC_DELETE_RECORD = 10050,  // "DELETE this Record"
};

// The statistics dialogs (one template per field).
enum : int { IDC_STATS_PICTURE = 101, IDC_STATS_HEADING = 102, IDC_STATS_LIST = 10051, IDC_STATS_GOTO = 10052 };

// PAGE_STATS.
enum : int { IDC_PAGE_STATS_PICTURE_RIGHT = 100, IDC_PAGE_STATS_PICTURE_LEFT = 101 };

// NEW.
enum : int { IDC_NEW_CREATE = 10006, IDC_NEW_NAME = 10007, IDC_NEW_PICTURE = 108 };

// OPEN.
enum : int {
    IDC_OPEN_PICTURE = 103,
    IDC_OPEN_LOAD = 10009,
    IDC_OPEN_LIST = 10011,
    IDC_OPEN_NAME = 10012,
    IDC_OPEN_DIRECTORY = 10013,
};

// EXIT.
enum : int { IDC_EXIT_PICTURE = 101, IDC_EXIT = 10014 };

// VIEW_AS.
enum : int {
    IDC_VIEW_FIRST_LIST = 10030,  // lists 10030..10036, one per position, left to right
    IDC_VIEW_SET = 10037,
    IDC_VIEW_DEFAULT = 10040,
    IDC_VIEW_PICTURE_LEFT = 131,
    IDC_VIEW_PICTURE_RIGHT = 132,
};

// IMPORT: the file, its format, the mapping to the eight fields, the preview, the run and its report.
enum : int {
    IDC_IMPORT_NAME = 10060,
    IDC_IMPORT_DIRECTORY = 10061,
    IDC_IMPORT_LIST = 10062,
    IDC_IMPORT_READ = 10063,
    IDC_IMPORT_FORMAT = 10064,
    IDC_IMPORT_MAP_FIRST = 10065,   // drop-down lists 10065..10072, one per field in record order
    IDC_IMPORT_PREVIEW = 10073,
    IDC_IMPORT_PROGRESS = 10074,
    IDC_IMPORT_RUN = 10075,
    IDC_IMPORT_REPORT = 10076,
    IDC_IMPORT_REPORT_NAME = 10077,
    IDC_IMPORT_SAVE = 10078,
};

// EXPORT.
enum : int {
    IDC_EXPORT_NAME = 10080,
    IDC_EXPORT_FORMAT = 10081,
    IDC_EXPORT_ORDER = 10082,
    IDC_EXPORT_RUN = 10083,
};

// ABOUT.
enum : int {
    IDC_ABOUT_ICON = 102,
    IDC_ABOUT_WELCOME = 109,
    IDC_ABOUT_BOOKS = 110,
};
