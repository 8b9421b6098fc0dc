// The colour and font pickers, and the scripted answers tests give them (the print set-up dialog:
// print_dialog.cpp).
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>

#include <cstring>

#include "platform/win/common_dialogs.h"
#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"

namespace {

QColor qcolor(Color c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

// A font's description as the program keeps it: the height as a negative character height.
void describe(const QFont& f, LogFont* lf) {
    // The zeroes also end the face name, which is cut below to leave room for one.
    std::memset(lf, 0, sizeof *lf);
    // pixelSize() is -1 for a font set in points, so the height is then computed. At 96 dots per
    // inch, 10 points give 13.33, rounded to 13.
    const int pixels = f.pixelSize() > 0 ? f.pixelSize()
                                         : static_cast<int>(f.pointSizeF() * SCREEN_DPI / 72.0 + 0.5);
    lf->height = static_cast<int16_t>(-pixels);
    lf->weight = static_cast<int16_t>(f.weight());
    lf->italic = f.italic() ? 1 : 0;
    lf->underline = f.underline() ? 1 : 0;
    lf->strike_out = f.strikeOut() ? 1 : 0;
    // QFontInfo tells of the font actually found, which may differ from the one asked for. 1 is
    // fixed pitch, 2 variable.
    lf->pitch_and_family = QFontInfo(f).fixedPitch() ? 1 : 2;
    const std::string face = to_1252(f.family()).substr(0, sizeof lf->face_name - 1);
    std::memcpy(lf->face_name, face.data(), face.size());
}

}  // namespace

QWidget* common_dialog_parent(Window* owner) {
    // The picker belongs to the owner's top-level window; without a living owner it goes over the
    // current modal dialog, or has no parent if there is none.
    if (alive(owner) && owner->widget) return owner->widget->window();
    return QApplication::activeModalWidget();
}

void give_input_back(Window* owner, QWidget* was_active) {
    if (alive(owner)) set_active_window(owner);
    else if (was_active != nullptr && was_active->isVisible()) bring_to_front(was_active);
}

bool run_picker(QDialog& dialog, Window* owner) {
    // A guarded pointer, since exec() runs an event loop in which that window may be destroyed; it
    // then reads as null.
    const QPointer<QWidget> was_active = QApplication::activeWindow();
    // The empty entry marks a modal level that has no Window of its own. The push and the pop must
    // stay paired around exec().
    modal_stack().push_back({nullptr, nullptr});
    const bool accepted = dialog.exec() == QDialog::Accepted;
    modal_stack().pop_back();
    dialog.hide();
    give_input_back(owner, was_active);
    return accepted;
}

bool choose_color(Window* owner, ChooseColor& request) {
    bool confirm = false;
    Color color = 0;
    // A scripted answer is asked for before the automatic cancel is looked at. Either way no
    // dialog is built and the custom colours are left alone.
    if (color_take_answer(&confirm, &color) || common_dialogs_auto_cancel()) {
        if (confirm) request.color = color;
        common_dialog_note(CommonDialogCall::Color, owner, request.flags, confirm);
        return confirm;
    }
    QColorDialog dialog(common_dialog_parent(owner));
    if (request.flags & CC_RGBINIT) dialog.setCurrentColor(qcolor(request.color));
    if (request.custom_colors) {
        // The custom colours belong to QColorDialog as a whole, not to this dialog, so the
        // caller's 16 are loaded before it runs.
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qcolor(request.custom_colors[i]));
    }
    const bool ok = run_picker(dialog, owner);
    if (ok) {
        const QColor c = dialog.selectedColor();
        request.color = rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
    }
    // Read back after a cancel too: editing the custom colours counts even when no colour is
    // chosen. The caller's array must hold 16 entries.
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
    // These two are set whatever the outcome, cancel included.
    request.color = 0;
    request.font_type = SCREEN_FONTTYPE;
    bool confirm = false;
    LogFont font{};
    int points = 0;
    if (font_take_answer(&confirm, &font, &points) || common_dialogs_auto_cancel()) {
        if (confirm && request.log_font) {
            *request.log_font = font;
            // Stored without scaling, so a scripted size is already in tenths of a point.
            request.point_size = points;
        }
        common_dialog_note(CommonDialogCall::Font, owner, request.flags, confirm);
        return confirm;
    }
    QFont initial = system_font();
    if ((request.flags & CF_INITTOLOGFONTSTRUCT) && request.log_font) initial = qfont_from_logfont(*request.log_font);
    // Without a style name the dialog would start on an oblique face.
    initial.setStyleName(QFontInfo(initial).styleName());
    QFontDialog dialog(initial, common_dialog_parent(owner));
    const bool ok = run_picker(dialog, owner);
    if (ok && request.log_font) {
        QFont chosen = dialog.selectedFont();
        if (request.flags & CF_LIMITSIZE) {
            // A font set in pixels has no point size and is converted first. std::clamp needs
            // size_min to be no greater than size_max.
            const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 72.0 / SCREEN_DPI;
            // Setting a point size drops any pixel size, so describe() works the height out from
            // the limited value.
            chosen.setPointSizeF(std::clamp(points, static_cast<double>(request.size_min), static_cast<double>(request.size_max)));
        }
        describe(chosen, request.log_font);
        request.point_size = static_cast<int>(chosen.pointSizeF() * 10 + 0.5);
    }
    common_dialog_note(CommonDialogCall::Font, owner, request.flags, ok);
    return ok;
}
