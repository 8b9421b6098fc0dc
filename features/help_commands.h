// The Help menu's commands, on the help window.
#pragma once

#include "platform/win/win.h"

constexpr const char* HELP_FILE = "shelflog.hlp";

void Help_Contents(Window* owner);       // CMD_HELP_CONTENTS: the contents page
void Help_Search(Window* owner);         // CMD_HELP_SEARCH: the keyword index, with an empty partial key
void Help_On_Help(Window* owner);        // CMD_HELP_ON_HELP: how to use help
void Help_Quit(Window* owner);           // closes the help window (at exit)
