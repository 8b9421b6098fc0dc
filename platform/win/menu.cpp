// The menu bar built from a menu resource; every item sends its command to the window.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/win/internal.h"

namespace {

// Turns a flat list of menu items, each tagged with its depth, into nested Qt menus, and lets the
// built bar be listed or worked by command number. Each action carries its command, text and flags
// as Qt properties, and collect and find_command read those back, so neither needs the resource
// again. A click and trigger_menu_command take the same path: the action's triggered signal
// delivers WM_COMMAND to the window.
constexpr const char* COMMAND_PROPERTY = "shelflog_command";
constexpr const char* TEXT_PROPERTY = "shelflog_text";
constexpr const char* FLAGS_PROPERTY = "shelflog_flags";

void mark(QAction* action, const MenuItem& item) {
    action->setProperty(COMMAND_PROPERTY, static_cast<int>(item.command));
    // The bytes are kept unconverted, so window_menu gives back the resource's own text rather
    // than the label Qt shows. A null text becomes an empty one.
    action->setProperty(TEXT_PROPERTY, QByteArray(item.text ? item.text : ""));
    action->setProperty(FLAGS_PROPERTY, static_cast<int>(item.flags));
}

void collect(const QList<QAction*>& actions, int depth, std::vector<BuiltMenuItem>& out) {
    for (QAction* a : actions) {
        BuiltMenuItem item{depth, static_cast<uint8_t>(a->property(FLAGS_PROPERTY).toInt()),
                           a->property(TEXT_PROPERTY).toByteArray().toStdString(),
                           a->property(COMMAND_PROPERTY).toInt(), a->isEnabled()};
        out.push_back(item);
        // The popup's own row is already in the list, so its children follow it directly, one
        // depth further in.
        if (a->menu()) collect(a->menu()->actions(), depth + 1, out);
    }
}

QAction* find_command(const QList<QAction*>& actions, int command) {
    for (QAction* a : actions) {
        // A popup's own command is never compared, only those of the items below it. With
        // duplicate commands the first in menu order wins.
        if (a->menu()) {
            if (QAction* found = find_command(a->menu()->actions(), command)) return found;
        } else if (!a->isSeparator() && a->property(COMMAND_PROPERTY).toInt() == command) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace

void build_menu_bar(Window* w, QMenuBar* bar, const MenuResource& menu) {
    // The menu a new item goes into, by depth: depth 0 is the bar itself.
    std::vector<QWidget*> open{bar};
    for (int i = 0; i < menu.item_count; ++i) {
        const MenuItem& item = menu.items[i];
        // After a popup at depth 0 the list holds the bar and that popup. An item of depth 1 then
        // goes into the popup, one of depth 5 is clamped to 1, and one of depth 0 cuts the list
        // back to the bar.
        const size_t depth = std::min<size_t>(item.depth, open.size() - 1);
        open.resize(depth + 1);
        QWidget* into = open.back();
        const QString text = from_1252(item.text ? item.text : "");
        if (item.flags & MENU_SEPARATOR) {
            // Only the first entry is the bar and the ones pushed after it are QMenus, which is
            // what makes this cast valid.
            QAction* sep = into == bar ? bar->addSeparator() : static_cast<QMenu*>(into)->addSeparator();
            mark(sep, item);
            continue;
        }
        if (item.flags & MENU_POPUP) {
            QMenu* sub = into == bar ? bar->addMenu(text) : static_cast<QMenu*>(into)->addMenu(text);
            mark(sub->menuAction(), item);
            open.push_back(sub);
            continue;
        }
        // The text after "\t" is the shortcut's name, shown at the right; the keys themselves are
        // the accelerator table's.
        QAction* action = into == bar ? bar->addAction(text) : static_cast<QMenu*>(into)->addAction(text);
        mark(action, item);
        const int command = item.command;
        QObject::connect(action, &QAction::triggered, action, [w, command] {
            // The window may be gone by the time the item is chosen, so it is checked on each
            // trigger and not when the menu is built.
            if (alive(w)) deliver(w, WM_COMMAND, static_cast<uintptr_t>(command), command_lparam(false, 0));
        });
    }
}

std::vector<BuiltMenuItem> window_menu(const Window* w) {
    std::vector<BuiltMenuItem> items;
    if (alive(w) && w->menu_bar) collect(w->menu_bar->actions(), 0, items);
    return items;
}

bool trigger_menu_command(Window* w, int command) {
    if (!alive(w) || !w->menu_bar) return false;
    QAction* action = find_command(w->menu_bar->actions(), command);
    // Qt ignores a trigger on a disabled action, so without this check the caller would be told
    // true although nothing was sent.
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}
