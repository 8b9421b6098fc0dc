// Message boxes: the one place every message of the program is shown from.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/win/internal.h"
#include "platform/win/msgbox.h"

namespace {

// The buttons of a box in order, as result ids.
std::vector<int> buttons_of(uint32_t flags) {
    // MB_OK is 0 and has no case of its own. It ends in the default, as does a value outside the
    // list, so a box has at least one button.
    switch (flags & MB_BUTTONS_MASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int default_button(uint32_t flags) {
    const std::vector<int> buttons = buttons_of(flags);
    // MB_DEFBUTTON2 is 0x100 and gives index 1, which is IDCANCEL in an MB_OKCANCEL box.
    // MB_DEFBUTTON3 gives index 2, past the end of that box, and falls back to the first button.
    const size_t index = (flags & MB_DEFBUTTON_MASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

QMessageBox::StandardButton standard(int id) {
    switch (id) {
        case IDOK: return QMessageBox::Ok;
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

int escape_answer(uint32_t flags) {
    const std::vector<int> buttons = buttons_of(flags);
    for (int b : buttons) {
        if (b == IDCANCEL) return IDCANCEL;
    }
    // Without a Cancel button a lone button is the answer. Several buttons without Cancel, as in
    // MB_YESNO, give 0.
    return buttons.size() == 1 ? buttons[0] : 0;
}

}  // namespace

int message_box_answer_id(QMessageBox* box, QAbstractButton* clicked, uint32_t flags) {
    // No clicked button means the box ended in some other way, which counts as Esc.
    if (!clicked) return escape_answer(flags);
    const QMessageBox::StandardButton b = box->standardButton(clicked);
    for (int id : buttons_of(flags)) {
        if (standard(id) == b) return id;
    }
    return 0;
}

int message_box(Window* owner, const char* text, const char* caption, uint32_t flags) {
    ShownMessageBox shown{owner, text ? text : "", caption ? caption : MSGBOX_DEFAULT_CAPTION, flags, 0};
    int answer = 0;
    if (msgbox_take_answer(&answer) || msgbox_auto_answer()) {
        // A 0 stands for no particular answer and is replaced by the default button. This path
        // comes before the qApp test, so it works without an application object.
        if (answer == 0) answer = default_button(flags);
        shown.result = answer;
        msgbox_record(shown);
        return answer;
    }
    if (!qApp) return 0;

    QWidget* parent = nullptr;
    if (alive(owner) && owner->widget) parent = owner->widget->window();
    if (!parent) parent = QApplication::activeModalWidget();
    // The parent owns the box and may delete it while exec runs. The QPointer then turns null,
    // which is why it is tested again before use and deletion.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(from_1252(shown.caption.c_str()));
    box->setTextFormat(Qt::PlainText);
    box->setText(message_text(shown.text.c_str()));
    switch (flags & MB_ICON_MASK) {
        case MB_ICONSTOP: box->setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
        default: box->setIcon(QMessageBox::NoIcon); break;
    }
    for (int id : buttons_of(flags)) box->addButton(standard(id));
    box->setDefaultButton(standard(default_button(flags)));
    const int esc = escape_answer(flags);
    if (esc) box->setEscapeButton(standard(esc));
    box->setWindowModality(Qt::ApplicationModal);
    // The call is queued so that it runs from the box's own event loop, once exec has started.
    QMetaObject::invokeMethod(box, [box] {
        if (box) bring_to_front(box);
    }, Qt::QueuedConnection);

    // The entry has to be there before exec, so that modal_running is true and a quit posted
    // meanwhile can find the box.
    modal_stack().push_back({nullptr, box});
    const bool skip = quit_posted();
    if (!skip) box->exec();
    modal_stack().erase(std::remove_if(modal_stack().begin(), modal_stack().end(),
                                       [&box](const ModalEntry& e) { return !e.dialog && e.box == box; }),
                        modal_stack().end());
    if (box) {
        // A box that was not shown has no clicked button, so without the skip test an MB_OK box
        // would report IDOK after a quit.
        answer = skip ? 0 : message_box_answer_id(box, box->clickedButton(), flags);
        delete box;
    }
    shown.result = answer;
    msgbox_record(shown);
    // The owner may have been destroyed while the box was up, so it is checked a second time.
    if (alive(owner)) set_active_window(owner);
    return answer;
}

void message_beep(uint32_t) {
    // The beep is noted even when the sound is muted or there is no application.
    note_beep();
    if (qApp && !sound_muted()) QApplication::beep();
}
