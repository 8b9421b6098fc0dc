// The colour and font pickers, and the scripted answers tests give them (the print set-up dialog:
// print_dialog.cpp).
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>

#include <cstring>
#include <deque>

#include "platform/win/common_dialogs.h"
#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"

namespace {

struct ScriptedColor { bool confirm; Color color; };
struct ScriptedFont { bool confirm; LogFont font; int points; };

struct Scripts {
    std::deque<ScriptedColor> colors;
    std::deque<ScriptedFont> fonts;
    bool auto_cancel = false;
    std::vector<CommonDialogCall> history;
};
Scripts& scripts() {
    static Scripts s;
    return s;
}

QColor qcolor(Color c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

// A font's description as the program keeps it: the height as a negative character height.
void describe(const QFont& f, LogFont* lf) {
    std::memset(lf, 0, sizeof *lf);
    const int pixels = f.pixelSize() > 0 ? f.pixelSize()
                                         : static_cast<int>(f.pointSizeF() * SCREEN_DPI / 72.0 + 0.5);
    lf->height = static_cast<int16_t>(-pixels);
    lf->weight = static_cast<int16_t>(f.weight());
    lf->italic = f.italic() ? 1 : 0;
    lf->underline = f.underline() ? 1 : 0;
    lf->strike_out = f.strikeOut() ? 1 : 0;
    lf->pitch_and_family = QFontInfo(f).fixedPitch() ? 1 : 2;
    const std::string face = to_1252(f.family()).substr(0, sizeof lf->face_name - 1);
    std::memcpy(lf->face_name, face.data(), face.size());
}

}  // namespace

QWidget* common_dialog_parent(Window* owner) {
    if (alive(owner) && owner->widget) return owner->widget->window();
    return QApplication::activeModalWidget();
}

void common_dialog_note(CommonDialogCall::Kind kind, Window* owner, uint32_t flags, bool confirmed) {
    scripts().history.push_back({kind, owner, flags, confirmed});
}

bool common_dialogs_auto_cancel() { return scripts().auto_cancel; }

void color_queue_answer(bool confirm, Color color) { scripts().colors.push_back({confirm, color}); }
void font_queue_answer(bool confirm, const LogFont& font, int points) { scripts().fonts.push_back({confirm, font, points}); }
void common_dialogs_set_auto_cancel(bool on) { scripts().auto_cancel = on; }
const std::vector<CommonDialogCall>& common_dialog_history() { return scripts().history; }
void common_dialogs_clear() {
    Scripts& s = scripts();
    s.colors.clear();
    s.fonts.clear();
    print_answers_clear();
    s.history.clear();
}

bool choose_color(Window* owner, ChooseColor& request) {
    Scripts& s = scripts();
    if (!s.colors.empty() || s.auto_cancel) {
        const ScriptedColor answer = s.colors.empty() ? ScriptedColor{false, 0} : s.colors.front();
        if (!s.colors.empty()) s.colors.pop_front();
        if (answer.confirm) request.color = answer.color;
        common_dialog_note(CommonDialogCall::Color, owner, request.flags, answer.confirm);
        return answer.confirm;
    }
    QColorDialog dialog(common_dialog_parent(owner));
    if (request.flags & CC_RGBINIT) dialog.setCurrentColor(qcolor(request.color));
    if (request.custom_colors) {
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qcolor(request.custom_colors[i]));
    }
    modal_stack().push_back({nullptr, nullptr});
    const bool ok = dialog.exec() == QDialog::Accepted;
    modal_stack().pop_back();
    if (ok) {
        const QColor c = dialog.selectedColor();
        request.color = rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
    }
    if (request.custom_colors) {
        for (int i = 0; i < 16; ++i) {
            const QColor c = QColorDialog::customColor(i);
            request.custom_colors[i] = rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                           static_cast<uint8_t>(c.blue()));
        }
    }
    common_dialog_note(CommonDialogCall::Color, owner, request.flags, ok);
    return ok;
}

bool choose_font(Window* owner, ChooseFont& request) {
    Scripts& s = scripts();
    request.color = 0;
    request.font_type = SCREEN_FONTTYPE;
    if (!s.fonts.empty() || s.auto_cancel) {
        const ScriptedFont answer = s.fonts.empty() ? ScriptedFont{false, {}, 0} : s.fonts.front();
        if (!s.fonts.empty()) s.fonts.pop_front();
        if (answer.confirm && request.log_font) {
            *request.log_font = answer.font;
            request.point_size = answer.points;
        }
        common_dialog_note(CommonDialogCall::Font, owner, request.flags, answer.confirm);
        return answer.confirm;
    }
    QFont initial = system_font();
    if ((request.flags & CF_INITTOLOGFONTSTRUCT) && request.log_font) initial = qfont_from_logfont(*request.log_font);
    // Without a style name the dialog would start on an oblique face.
    initial.setStyleName(QFontInfo(initial).styleName());
    QFontDialog dialog(initial, common_dialog_parent(owner));
    modal_stack().push_back({nullptr, nullptr});
    bool ok = dialog.exec() == QDialog::Accepted;
    modal_stack().pop_back();
    if (ok && request.log_font) {
        QFont chosen = dialog.selectedFont();
        if (request.flags & CF_LIMITSIZE) {
            const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 72.0 / SCREEN_DPI;
            chosen.setPointSizeF(std::clamp(points, static_cast<double>(request.size_min), static_cast<double>(request.size_max)));
        }
        describe(chosen, request.log_font);
        request.point_size = static_cast<int>(chosen.pointSizeF() * 10 + 0.5);
    }
    common_dialog_note(CommonDialogCall::Font, owner, request.flags, ok);
    return ok;
}
