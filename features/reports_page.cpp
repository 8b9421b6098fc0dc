#include "features/reports_page.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* TITLE_LINE_FORMAT = "                VORANTE Software's SHELFLog  File : %s";
constexpr const char* FOOTER_FORMAT = "                              Page - %d";
constexpr int MARGIN_LINES = 2;
constexpr size_t ELLIPSIS_LENGTH = 3;   // lines left free below the last one counted in L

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
    page.columns = page.char_width > 0 ? get_device_caps(dc, HORZRES) / page.char_width : 1;
    if (page.columns < 1) page.columns = 1;
    return page;
}

namespace {

// One piece of a text without line breaks, wrapped onto `lines`; `first` says whether it opens the
// text (and so has the label, which a cut never falls inside) or continues it, indented.
void wrap_piece(std::string rest, bool first, size_t margin, size_t width, std::vector<std::string>& lines) {
    for (;; first = false) {
        const std::string lead = first ? std::string() : std::string(margin, ' ');
        const size_t room = width - lead.size();
        if (rest.size() <= room) {
            lines.push_back(lead + rest);
            return;
        }
        // The last blank that fits, past the first line's label and not at a continuation's start.
        const size_t earliest = first ? margin : 0;
        const size_t cut = rest.rfind(' ', room);
        if (cut == std::string::npos || cut <= earliest) {
            lines.push_back(lead + rest.substr(0, room));
            rest.erase(0, room);
        } else {
            lines.push_back(lead + rest.substr(0, cut));
            rest.erase(0, cut + 1);
        }
        if (rest.empty()) return;
    }
}

}  // namespace

std::vector<std::string> Wrap_Report_Line(const std::string& text, int indent, int columns) {
    const size_t width = static_cast<size_t>(columns > 0 ? columns : 1);
    // A page too narrow for the indent continues its lines at the left edge.
    const size_t margin = indent > 0 && static_cast<size_t>(indent) < width ? static_cast<size_t>(indent) : 0;
    std::vector<std::string> lines;
    // A comment typed in several lines keeps them: each line break starts a continuation line.
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t end = text.find_first_of("\r\n", start);
        wrap_piece(text.substr(start, end == std::string::npos ? std::string::npos : end - start), first, margin,
                   width, lines);
        if (end == std::string::npos) return lines;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

int Line_Top(const ReportPage& page, int line) { return line * page.pitch; }

void Print_Title_Line(DeviceContext* dc, const ReportPage& page, const char* file_name) {
    char line[REPORT_LINE_SIZE];
    const char* name = file_name ? file_name : "";
    std::snprintf(line, sizeof line, TITLE_LINE_FORMAT, name);
    const size_t columns = static_cast<size_t>(page.columns > 0 ? page.columns : 1);
    const size_t length = std::strlen(line), name_length = std::strlen(name);
    const size_t label = length - name_length;
    if (length > columns && columns > label + ELLIPSIS_LENGTH) {
        const size_t kept = columns - label - ELLIPSIS_LENGTH;
        std::snprintf(line + label, sizeof line - label, "...%s", name + name_length - kept);
    }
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
