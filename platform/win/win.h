// The platform layer's whole interface for the shell and the catalogue: windows and messages,
// dialogs, message boxes, painting, printing, common dialogs, sound, help and the process.
// Nothing here includes the toolkit; tests add testing.h.
#pragma once

#include "platform/win/app.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/dialog.h"
#include "platform/win/embedded.h"
#include "platform/win/gdi.h"
#include "platform/win/help.h"
#include "platform/win/msgbox.h"
#include "platform/win/printer.h"
#include "resources/resource_types.h"
#include "platform/win/sound.h"
#include "platform/text/text1252.h"
#include "platform/win/window.h"
