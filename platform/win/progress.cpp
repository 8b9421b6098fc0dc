// The progress box on the toolkit's progress dialog.
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>

#include <cstdio>

#include "platform/win/internal.h"
#include "platform/win/progress.h"

namespace {

constexpr int SHOW_AFTER_MS = 400;
int cancel_at = 0;
int steps_shown = 0;

}  // namespace

struct ProgressBox {
    QProgressDialog dialog;
    Window* owner;
    QPointer<QWidget> was_active;
    ProgressBox(QWidget* parent, Window* owner) : dialog(parent), owner(owner), was_active(QApplication::activeWindow()) {}
};

ProgressBox* progress_open(Window* owner, const char* caption, int total) {
    auto* box = new ProgressBox(common_dialog_parent(owner), owner);
    box->dialog.setWindowTitle(from_1252(caption));
    box->dialog.setWindowModality(Qt::ApplicationModal);
    box->dialog.setMinimumDuration(SHOW_AFTER_MS);
    box->dialog.setAutoClose(false);
    box->dialog.setAutoReset(false);
    box->dialog.setCancelButtonText(QStringLiteral("Cancel"));
    box->dialog.setRange(0, total > 0 ? total : 1);
    box->dialog.setValue(0);
    return box;
}

bool progress_step(ProgressBox* box, const char* unit, int done, int total) {
    if (box == nullptr) return true;
    ++steps_shown;
    if (total < done) total = done;
    char text[64];
    std::snprintf(text, sizeof text, "%s %d of %d", unit, done, total);
    box->dialog.setLabelText(from_1252(text));
    box->dialog.setMaximum(total > 0 ? total : 1);
    box->dialog.setValue(done);
    // Until the box shows, the user's keys and clicks wait (they would reach the windows behind it);
    // once it shows, it is modal and only its Cancel takes them.
    QCoreApplication::processEvents(box->dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 5);
    if (cancel_at > 0 && done >= cancel_at) {
        cancel_at = 0;
        box->dialog.cancel();
    }
    return !box->dialog.wasCanceled();
}

void progress_close(ProgressBox* box) {
    if (box == nullptr) return;
    const bool shown = box->dialog.isVisible();
    Window* owner = box->owner;
    const QPointer<QWidget> was_active = box->was_active;
    delete box;
    if (shown) give_input_back(owner, was_active);  // a box that never showed took nothing
}

void progress_cancel_at(int done) {
    cancel_at = done;
    steps_shown = 0;
}
int progress_steps_shown() { return steps_shown; }
