// View > View By...: which field each of the seven column positions shows; the leftmost one is the
// sort key.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* VIEW_AS_TEMPLATE = "VIEW_AS";

intptr_t View_As(Window* owner);
intptr_t BLD_MF_VIEW_ASDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
