// The layout of a printed page. Everything is in the printer's device pixels, from the text metrics
// of its default (fixed-pitch) font: H its height, E its external leading, W its average character
// width, and the printable height V. A page is a column of lines of pitch P; line n's top is n * P.
//
//   list reports       P = H + 2E   L = V / P - 2   title and heading at n * P, books and footer at
//                                                   n * P + E; a cell of c characters at box x is the
//                                                   outline (x, T) - (x + c * W + 2E, T + H + 2E)
//   complete report    P = H + E    L = V / P - 2   every line at n * P
//
// Line 0 of every page holds the title line at x 0; the footer "Page - N" stands near the bottom.
// A line is C = HORZRES / W characters wide; longer texts are wrapped (Wrap_Report_Line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi.h"

constexpr int REPORT_LINE_SIZE = 256;       // one printed line, NUL included (the longest is < 240)
constexpr const char* REPORT_JOB_NAME = "ShelfLog Report";

struct ReportPage {
    int height;        // H
    int leading;       // E
    int char_width;    // W
    int pitch;         // P, at least 1
    int lines;         // L
    int columns;       // C, at least 1
};

enum class ReportPitch { List, Complete };

// The page of `dc`'s default font and printable height.
ReportPage Measure_Report_Page(DeviceContext* dc, ReportPitch pitch);

int Line_Top(const ReportPage& page, int line);   // n * P

// `text` cut into lines of at most `columns` characters, each cut at the last blank that fits (the
// blank itself dropped), or in the middle of a word longer than a line. Every line after the first
// is indented by `indent` blanks, so that it continues below the first line's value. A line break in
// the text ("\r\n", "\r" or "\n") ends a line there and is not printed. Nothing of the text is lost
// but the blanks the lines were cut at and the line breaks.
std::vector<std::string> Wrap_Report_Line(const std::string& text, int indent, int columns);

// The title line "                VORANTE Software's SHELFLog  File : NAME" at the top of a page.
// A name too long for the page's width shows its end, after "...", so that the line ends inside the
// page.
void Print_Title_Line(DeviceContext* dc, const ReportPage& page, const char* file_name);
// "                              Page - N" at x 0, y = line * P + offset.
void Print_Footer(DeviceContext* dc, const ReportPage& page, int line, int offset, int page_number);

// The outline of a cell `characters` wide whose top is `top`, drawn with the DC's current pen.
void Draw_Cell_Box(DeviceContext* dc, const ReportPage& page, int x, int top, int characters);
