// The picture controls of every dialog: the program's icon and bitmaps drawn into owner-drawn
// controls, and the report of a picture that cannot be loaded.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

constexpr const char* ICON_PICTURE = "SHELFLOG";

// Draw the icon or bitmap `name` into a picture control; 1 when drawn. A picture that cannot be
// loaded is reported ("Cannot load icon  NAME", "Cannot load bitmap  NAME") right after the paint
// that asked for it, once per picture for the run. Nothing is drawn, and nothing reported, on a
// device that cannot copy bitmaps.
int Draw_Icon_Picture(const DrawItem* item, const char* name);
int Draw_Bitmap_Picture(const DrawItem* item, const char* name, bool stretch);

// The main window's handling of a report posted by the picture drawing (WM_PICTURE_REPORT).
constexpr uint32_t WM_PICTURE_REPORT = WM_USER + 1;
void Show_Picture_Report();
// Forgets the pictures reported so far and a report not shown yet, as at the start of a run.
void Pictures_Forget_Reports();
