// The About box.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

constexpr const char* ABOUT_TEMPLATE = "ABOUT";
constexpr const char* START_SOUND = "vorante.wav";   // played at start-up and by the About box

enum : int {
    IDC_ABOUT_ICON = 102,
    IDC_ABOUT_WELCOME = 109,
    IDC_ABOUT_BOOKS = 110,
};

// Starts the start-up sound, then shows the About box modally.
intptr_t Show_About(Window* owner);
intptr_t BLD_MF_ABOUTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
