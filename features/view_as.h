// View > View By...: which field each of the seven column positions shows; the leftmost one is the
// sort key.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

constexpr const char* VIEW_AS_TEMPLATE = "VIEW_AS";
enum : int {
    IDC_VIEW_FIRST_LIST = 10030,   // lists 10030..10036, one per position, left to right
    IDC_VIEW_SET = 10037,
    IDC_VIEW_DEFAULT = 10040,
    IDC_VIEW_PICTURE_LEFT = 131,
    IDC_VIEW_PICTURE_RIGHT = 132,
};

intptr_t View_As(Window* owner);
intptr_t BLD_MF_VIEW_ASDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
