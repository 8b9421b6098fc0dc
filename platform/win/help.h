// The help window: HTML help pages (embedded.h, ":/help/") in a small browser window of its own.
#pragma once

#include "platform/win/window.h"

enum HelpCommand : int {
    HELP_CONTENTS = 1,       // the contents page
    HELP_INDEX = HELP_CONTENTS,
    HELP_PARTIALKEY,         // the keyword index; `key` (may be "") is looked up in it
    HELP_HELPONHELP,         // how to use help
    HELP_QUIT,               // close the help window
};

// Help page file names under ":/help/".
constexpr const char* HELP_PAGE_CONTENTS = "contents.html";
constexpr const char* HELP_PAGE_KEYWORDS = "keywords.html";
constexpr const char* HELP_PAGE_HOW_TO_USE = "howtouse.html";

// Shows (or, for HELP_QUIT, closes) the help window for `help_file` (the name the program knows its
// help by; only its pages' place matters here). The window is not modal and stays until the user or
// HELP_QUIT closes it. False when the page is missing (the window then says so) or owner is bad.
bool win_help(Window* owner, const char* help_file, HelpCommand command, const char* key);
