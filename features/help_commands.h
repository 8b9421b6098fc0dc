// The Help menu's commands, on the help window.
#pragma once

#include "platform/win/win.h"

constexpr const char* HELP_FILE = "shelflog.hlp";

void Help_Contents(Window* owner);       // 4029: the contents page
void Help_Search(Window* owner);         // 4030: the keyword index, with an empty partial key
void Help_On_Help(Window* owner);        // 4031: how to use help
void Help_Quit(Window* owner);           // closes the help window (at exit)
