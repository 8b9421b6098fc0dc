#include "features/reports_page.h"

#include <cstdio>

namespace {

constexpr const char* TITLE_LINE_FORMAT = "                VORANTE Software's SHELFLog  File : %s";
constexpr const char* FOOTER_FORMAT = "                              Page - %d";
constexpr int MARGIN_LINES = 2;   // lines left free below the last one counted in L

}  // namespace

ReportPage Measure_Report_Page(DeviceContext* dc, ReportPitch pitch) {
    TextMetrics tm{};
    get_text_metrics(dc, &tm);
    ReportPage page{};
    page.height = tm.height;
    page.leading = tm.external_leading;
    page.char_width = tm.ave_char_width;
    const int p = pitch == ReportPitch::List ? tm.height + 2 * tm.external_leading : tm.height + tm.external_leading;
    // A printer without a font would have no pitch; one pixel keeps the division defined.
    page.pitch = p > 0 ? p : 1;
    page.lines = get_device_caps(dc, VERTRES) / page.pitch - MARGIN_LINES;
    return page;
}

int Line_Top(const ReportPage& page, int line) { return line * page.pitch; }

void Print_Title_Line(DeviceContext* dc, const char* file_name) {
    char line[REPORT_LINE_SIZE];
    std::snprintf(line, sizeof line, TITLE_LINE_FORMAT, file_name ? file_name : "");
    text_out(dc, 0, 0, line, -1);
}

void Print_Footer(DeviceContext* dc, const ReportPage& page, int line, int offset, int page_number) {
    char text[REPORT_LINE_SIZE];
    std::snprintf(text, sizeof text, FOOTER_FORMAT, page_number);
    text_out(dc, 0, Line_Top(page, line) + offset, text, -1);
}

void Draw_Cell_Box(DeviceContext* dc, const ReportPage& page, int x, int top, int characters) {
    const int right = x + characters * page.char_width + 2 * page.leading;
    const int bottom = top + page.height + 2 * page.leading;
    move_to(dc, x, top);
    line_to(dc, right, top);
    line_to(dc, right, bottom);
    line_to(dc, x, bottom);
    line_to(dc, x, top);
}
