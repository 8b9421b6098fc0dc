// The About box.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* ABOUT_TEMPLATE = "ABOUT";
constexpr const char* START_SOUND = "vorante.wav";   // played at start-up and by the About box


// Starts the start-up sound, then shows the About box modally.
intptr_t Show_About(Window* owner);
intptr_t BLD_MF_ABOUTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
