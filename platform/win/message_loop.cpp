// The message loop: the key hook seen before the focused control, accelerators, quitting, and the
// stack of running modal loops.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "platform/win/internal.h"

namespace {

// Turns toolkit key presses into the layer's key messages and runs the program until a quit is
// posted. key_hook_takes packs a press into a WM_KEYDOWN message for the hook, and
// translate_accelerator turns a message of that shape into a WM_COMMAND. post_quit_message records
// the quit in shared state, ends the running modal loops and then leaves the main loop; the state
// stays set until reset_quit clears it.
KeyHook& key_hook() {
    static KeyHook hook = nullptr;
    return hook;
}

// `main_loop` points at a local of run_message_loop, so it is set only while that loop executes
// and is null before and after.
struct QuitState {
    bool posted = false;
    int code = 0;
    QEventLoop* main_loop = nullptr;
};
QuitState& quit_state() {
    static QuitState state;
    return state;
}

}  // namespace

// Virtual key of a toolkit key, 0 for keys the program has no name for.
uint16_t virtual_key(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        // The toolkit reports Shift+Tab as a key of its own, Key_Backtab. It becomes VK_TAB here,
        // and key_modifiers adds KEYMOD_SHIFT for it, so the two together still tell it from a
        // plain Tab.
        case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

uint32_t key_modifiers(Qt::KeyboardModifiers mods, int key) {
    uint32_t flags = 0;
    if ((mods & Qt::ShiftModifier) || key == Qt::Key_Backtab) flags |= KEYMOD_SHIFT;
    if (mods & Qt::ControlModifier) flags |= KEYMOD_CONTROL;
    if (mods & Qt::AltModifier) flags |= KEYMOD_ALT;
    return flags;
}

bool key_hook_takes(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !key_hook()) return false;
    // While a dialog, message box or menu is open, keys go straight to it and the hook sees none
    // of them.
    if (modal_running() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    Window* w = window_of(receiver);
    if (!w) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const uint16_t vk = virtual_key(key->key());
    if (vk == 0) return false;
    // The key travels in wparam and the KEYMOD_* bits in lparam, which is where
    // translate_accelerator looks for them.
    const Message m{w, WM_KEYDOWN, vk, static_cast<intptr_t>(key_modifiers(key->modifiers(), key->key()))};
    return key_hook()(m);
}

void set_key_hook(KeyHook hook) { key_hook() = hook; }

bool unclaimed_mnemonic(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    const QString text = key->text();
    const uint16_t vk = virtual_key(key->key());
    const bool letter_or_digit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    // Letters and digits count even when the event carries no text; other keys need a printable
    // character. Alt+F4 has none, so it passes through to the widget.
    if (!letter_or_digit && (text.isEmpty() || !text.at(0).isPrint())) return false;
    if (QApplication::activePopupWidget() || qobject_cast<QMenu*>(receiver) || qobject_cast<QMenuBar*>(receiver)) {
        return false;
    }
    message_beep(0);
    return true;
}

// ---- Modal loops.
std::vector<ModalEntry>& modal_stack() {
    static std::vector<ModalEntry> stack;
    return stack;
}

bool modal_running() { return !modal_stack().empty(); }

void end_modal_for_quit() {
    // Innermost first, as the quit spreads out of each nested loop.
    const std::vector<ModalEntry> running = modal_stack();
    // The walk is over a copy, so its iterators hold even if closing an entry changes the stack. A
    // box already deleted reads as null through its QPointer.
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->box) it->box->done(0);
        if (it->dialog) end_dialog(it->dialog, 0);
    }
}

// ---- The loop.
int run_message_loop() {
    QuitState& q = quit_state();
    // A quit posted before the loop starts had no loop to exit, so entering exec() now would wait
    // for an exit that has already gone by.
    if (!q.posted) {
        QEventLoop loop;
        q.main_loop = &loop;
        loop.exec();
        q.main_loop = nullptr;
    }
    // What was posted before the quit is still delivered.
    process_pending_messages();
    return q.code;
}

void post_quit_message(int code) {
    QuitState& q = quit_state();
    // The first code wins: after calls with 3 and then 5 the program returns 3. The later call
    // still ends modal loops opened in between.
    if (!q.posted) {
        q.posted = true;
        q.code = code;
    }
    end_modal_for_quit();
    if (q.main_loop) q.main_loop->exit(q.code);
}

bool quit_posted() { return quit_state().posted; }

// Without this, the next run_message_loop would skip its loop, deliver what is pending and return
// the old code.
void reset_quit() {
    quit_state().posted = false;
    quit_state().code = 0;
}

void process_pending_messages() {
    if (!qApp) return;
    // Posted messages may post more; a few rounds deliver a chain without ever spinning.
    for (int round = 0; round < 4; ++round) {
        // User input is included, so key and click handlers may run inside this call; callers must
        // expect windows to have changed when it returns.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---- Accelerators.
const AcceleratorTable* load_accelerators(const char* name) { return name ? find_accelerators(name) : nullptr; }

bool translate_accelerator(Window* w, const AcceleratorTable* table, const Message& m) {
    if (!alive(w) || !table || m.message != WM_KEYDOWN) return false;
    uint8_t held = 0;
    if (m.lparam & KEYMOD_CONTROL) held |= ACC_CONTROL;
    if (m.lparam & KEYMOD_SHIFT) held |= ACC_SHIFT;
    if (m.lparam & KEYMOD_ALT) held |= ACC_ALT;
    for (int i = 0; i < table->entry_count; ++i) {
        const Accelerator& a = table->entries[i];
        // The modifiers must match exactly: Ctrl+Shift+S does not set off an entry for Ctrl+S. The
        // first matching entry is used, and true means one was found, whatever the window's
        // procedure answered.
        if (a.key == m.wparam && a.modifiers == held) {
            deliver(w, WM_COMMAND, static_cast<uintptr_t>(a.command), command_lparam(false, 1));
            return true;
        }
    }
    return false;
}
