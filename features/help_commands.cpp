/*
 * Forwards the help commands to win_help on one help file; they differ only in the request and its
 * data.
 */
#include "features/help_commands.h"

void Help_Contents(Window* owner) { win_help(owner, HELP_FILE, HELP_INDEX, nullptr); }

void Help_Search(Window* owner) { win_help(owner, HELP_FILE, HELP_PARTIALKEY, ""); }

void Help_On_Help(Window* owner) { win_help(owner, HELP_FILE, HELP_HELPONHELP, nullptr); }

void Help_Quit(Window* owner) { win_help(owner, HELP_FILE, HELP_QUIT, nullptr); }
