// The controls of a dialog template, built as widgets at their dialog-unit places, and the
// operations on them by id.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QValidator>

#include <functional>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/text/text1252.h"

namespace {

// A horizontal dialog unit is a quarter of the dialog's base width and a vertical one an eighth of
// its base height: with a base width of 8 pixels, 10 units across are 20 pixels.
int du_x(const Window* dlg, int units) { return du_to_px(units, dlg->base_width, 4); }
int du_y(const Window* dlg, int units) { return du_to_px(units, dlg->base_height, 8); }

// Case-insensitive order of two 1252 texts, as sorted lists keep it.
int compare_nocase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Lower-cased bytes are compared as unsigned numbers, not by a language's rules: "Zoo"
        // comes before "École", because 0x7A is less than 0xE9. Without the casts a signed char
        // would put accented letters first.
        const uint8_t x = ansi_lower(static_cast<uint8_t>(a[i]));
        const uint8_t y = ansi_lower(static_cast<uint8_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Replaces what 1252 cannot hold by "?" as it is typed, and, for a box that does not scroll,
// refuses text wider than the box.
class Cp1252Validator : public QValidator {
public:
    // The box is also the validator's parent and deletes it, so the plain pointer lasts as long as
    // the validator does.
    Cp1252Validator(QLineEdit* edit, bool fit_width) : QValidator(edit), edit_(edit), fit_width_(fit_width) {}
    State validate(QString& input, int&) const override {
        // Going to 1252 and back leaves a text that fits the set unchanged, so a difference means
        // something was replaced.
        QString fixed = from_1252(to_1252(input).c_str());
        if (fixed != input) input = fixed;
        if (fit_width_) {
            const int room = edit_->contentsRect().width() - 2 * edit_->textMargins().left() - 4;
            // Invalid makes the box refuse the keystroke. Empty text is let through however narrow
            // the box, so it can be cleared.
            if (edit_->fontMetrics().horizontalAdvance(input) > room && !input.isEmpty()) return Invalid;
        }
        return Acceptable;
    }
private:
    QLineEdit* edit_;
    bool fit_width_;
};

// Reports focus changes of an edit box and, in a multi-line box, turns Enter into the default
// button as the dialog manager does, unless the box takes Enter as a new line; Ctrl+Enter always
// breaks the line of a box that can be typed into.
class EditWatcher : public QObject {
public:
    EditWatcher(Window* control, QObject* parent) : QObject(parent), control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus events can still arrive while the dialog is being taken down; the control's Window
        // must be alive before its parent is used.
        if (!alive(control_)) return false;
        Window* dlg = control_->parent;
        switch (event->type()) {
            // The notification goes out before the box handles the event itself, since a filter
            // runs first and false passes the event on.
            case QEvent::FocusIn: send_command(dlg, control_->id, EN_SETFOCUS); break;
            case QEvent::FocusOut: send_command(dlg, control_->id, EN_KILLFOCUS); break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
                auto* plain = qobject_cast<QPlainTextEdit*>(watched);
                if (!enter || !plain) break;
                if (key->modifiers() & Qt::ControlModifier) {
                    // The key is consumed even in a read-only box, where it does nothing; it does
                    // not fall through to the default button.
                    if (!plain->isReadOnly()) plain->insertPlainText(QStringLiteral("\n"));
                    return true;
                }
                if (control_->control_style & CTL_WANT_RETURN) break;   // the box's own new line
                // Returning true keeps the key from the box, which would otherwise add a line
                // break as well.
                click_default_button(dlg);
                return true;
            }
            default: break;
        }
        return false;
    }
private:
    Window* control_;
};

// The text of a multi-line box as the program sees it: lines joined by "\r\n".
std::string multiline_bytes(const QPlainTextEdit* edit) {
    QString s = edit->toPlainText();
    // Sizes are therefore counted with two bytes to a line break: "a", a break and "b" make 4
    // bytes against the box's limit.
    s.replace(QChar('\n'), QStringLiteral("\r\n"));
    return to_1252(s);
}

void multiline_changed(Window* c, QPlainTextEdit* edit) {
    if (!alive(c)) return;
    // Keep the box within its byte limit and the 1252 set; a change that breaks the limit is undone.
    static bool busy = false;
    // The setPlainText calls below raise textChanged again, which comes straight back here; the
    // flag makes those inner calls return. It is shared by all multi-line boxes.
    if (busy) return;
    // set_dlg_item_text() holds this property true around its own setPlainText, which skips both
    // the replacement and the limit below.
    if (edit->property("shelflog_setting").toBool()) {
        // The program's own text is taken whole, as it is given.
        edit->setProperty("shelflog_good", edit->toPlainText());
        edit->setProperty("shelflog_good_at", edit->textCursor().position());
        send_command(c->parent, c->id, EN_UPDATE);
        // The EN_UPDATE handler runs the dialog procedure, which may destroy the dialog, so the
        // control is tested again before the second message.
        if (alive(c)) send_command(c->parent, c->id, EN_CHANGE);
        return;
    }
    busy = true;
    std::string bytes = multiline_bytes(edit);
    QString text = edit->toPlainText();
    const QString fixed = from_1252(to_1252(text).c_str());
    if (fixed != text) {
        QTextCursor cursor = edit->textCursor();
        // setPlainText moves the cursor to the start, so its place is saved and put back, held
        // within the new length.
        const int at = cursor.position();
        edit->setPlainText(fixed);
        cursor = edit->textCursor();
        cursor.setPosition(std::min<int>(at, static_cast<int>(fixed.size())));
        edit->setTextCursor(cursor);
        // The limit is checked against the corrected text, not the text as typed.
        bytes = multiline_bytes(edit);
    }
    if (static_cast<int>(bytes.size()) > c->text_limit) {
        // Put back the text as it was before this change (the undo history groups keystrokes).
        const QString good = edit->property("shelflog_good").toString();
        const int at = edit->property("shelflog_good_at").toInt();
        edit->setPlainText(good);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::min<int>(at, static_cast<int>(good.size())));
        edit->setTextCursor(cursor);
        message_beep(0);
        // Must be cleared on this path too, or later changes in every multi-line box would be
        // ignored.
        busy = false;
        return;   // nothing changed
    }
    // From here on this is the text and cursor place that a refused change returns to.
    edit->setProperty("shelflog_good", edit->toPlainText());
    edit->setProperty("shelflog_good_at", edit->textCursor().position());
    // Cleared before the messages go out, so that a handler which changes the text is processed in
    // full.
    busy = false;
    send_command(c->parent, c->id, EN_UPDATE);
    if (alive(c)) send_command(c->parent, c->id, EN_CHANGE);
}

// The owner-drawn picture button: its dialog procedure draws it on WM_DRAWITEM. The drawing is asked
// for outside the toolkit's paint event and kept, so that a procedure may report a missing picture.
class PictureButton : public QAbstractButton {
public:
    PictureButton(Window* control, QWidget* parent) : QAbstractButton(parent), control_(control) {
        // Both branches of paintEvent fill the whole button, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void request() {
        // Several requests before the event loop runs, such as a show together with a resize, lead
        // to one drawing.
        if (posted_) return;
        posted_ = true;
        // The button is the context object, so Qt drops the queued call if the button is destroyed
        // before it runs.
        QMetaObject::invokeMethod(this, [this] { draw_now(); }, Qt::QueuedConnection);
    }
    void draw_now() {
        posted_ = false;
        if (!alive(control_) || !alive(control_->parent)) return;
        QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.fill(Qt::white);
        DeviceContext* dc = dc_on_image(&image, nullptr, nullptr);
        // The item, its context and the image live on this stack frame: the dialog procedure may
        // use them during WM_DRAWITEM but must not keep them.
        DrawItem item{control_->id, ODA_DRAWENTIRE,
                      static_cast<uint16_t>((isEnabled() ? 0 : ODS_DISABLED) | (isDown() ? ODS_SELECTED : 0)),
                      control_, dc, {0, 0, width(), height()}};
        deliver(control_->parent, WM_DRAWITEM, static_cast<uintptr_t>(control_->id),
                reinterpret_cast<intptr_t>(&item));
        // The context draws on the local image, so it is released before the image is taken over
        // as the picture.
        dc_free(dc);
        picture_ = image;
        update();
    }
protected:
    void paintEvent(QPaintEvent*) override {
        // The kept picture is of another size, or there is none yet. White is shown for now, and
        // draw_now() ends with an update that brings the new picture.
        if (picture_.size() != size()) {
            request();
            QPainter(this).fillRect(rect(), Qt::white);
            return;
        }
        QPainter(this).drawImage(0, 0, picture_);
    }
    void showEvent(QShowEvent*) override { request(); }
    void resizeEvent(QResizeEvent*) override { request(); }
private:
    Window* control_;
    QImage picture_;
    bool posted_ = false;
};

// A one-line text that, when it does not fit, shows its end after an ellipsis (a folder's path
// keeps the part that tells where one is). The whole text stays the label's for reading back.
class PathLabel : public QLabel {
public:
    explicit PathLabel(QWidget* parent) : QLabel(parent) {}
    void set_full_text(const QString& text) {
        full_ = text;
        setToolTip(text);
        // The shortened form is always made from the full text, so a label that is widened again
        // shows more of the path.
        elide();
    }
    const QString& full_text() const { return full_; }
protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
private:
    // Shortening on the left keeps the end of the path; the width is held at zero or more for a
    // label narrower than its margins.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideLeft, std::max(0, contentsRect().width()))); }
    QString full_;
};

QWidget* make_widget(Window* dlg, Window* c, const DialogItem& item, QWidget* host) {
    const QString text = from_1252(item.text ? item.text : "");
    switch (item.kind) {
        case ControlKind::Edit: {
            if (item.style & CTL_MULTILINE) {
                auto* edit = new QPlainTextEdit(host);
                // Tab leaves the box for the next control instead of entering a tab character.
                edit->setTabChangesFocus(true);
                edit->setReadOnly(item.style & CTL_READONLY);
                edit->setPlainText(text);
                // Gives multiline_changed() something to return to if the very first change is
                // refused; the cursor place, not yet stored, then reads as 0.
                edit->setProperty("shelflog_good", text);
                edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                edit->installEventFilter(new EditWatcher(c, edit));
                // Connected after the text is set, so the template's own text sends no EN_UPDATE
                // or EN_CHANGE while the dialog is being built.
                QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [c, edit] { multiline_changed(c, edit); });
                return edit;
            }
            auto* edit = new QLineEdit(host);
            edit->setMaxLength(DEFAULT_EDIT_LIMIT);
            edit->setReadOnly(item.style & CTL_READONLY);
            // A box without automatic scrolling limits its text to what fits its width; the others
            // check the character set alone.
            edit->setValidator(new Cp1252Validator(edit, !(item.style & CTL_AUTO_HSCROLL)));
            edit->setText(text);
            edit->installEventFilter(new EditWatcher(c, edit));
            QObject::connect(edit, &QLineEdit::textChanged, edit, [c] {
                if (!alive(c)) return;
                // As in the multi-line box, the first handler may destroy the dialog, hence the
                // second test.
                send_command(c->parent, c->id, EN_UPDATE);
                if (alive(c)) send_command(c->parent, c->id, EN_CHANGE);
            });
            return edit;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(text, host);
            // While such a button has the focus, it becomes the one that Enter presses.
            button->setAutoDefault(true);
            button->setDefault(item.kind == ControlKind::DefaultPushButton);
            QObject::connect(button, &QPushButton::clicked, button, [c] {
                if (alive(c)) send_command(c->parent, c->id, BN_CLICKED);
            });
            return button;
        }
        case ControlKind::Text:
        case ControlKind::RightText:
        case ControlKind::CenterText: {
            QLabel* label;
            if (item.style & CTL_PATH_ELLIPSIS) {
                auto* path = new PathLabel(host);
                // Unlike texts set later by the program, a template text has its mnemonic mark
                // removed before it is shown.
                path->set_full_text(strip_mnemonic(text));
                label = path;
            } else {
                label = new QLabel(strip_mnemonic(text), host);
                label->setWordWrap(true);
            }
            // Without this Qt would guess the format, and a text that looks like HTML would be
            // shown as markup.
            label->setTextFormat(Qt::PlainText);
            label->setMargin(0);
            label->setIndent(0);
            const Qt::Alignment horizontal = item.kind == ControlKind::RightText    ? Qt::AlignRight
                                             : item.kind == ControlKind::CenterText ? Qt::AlignHCenter
                                                                                    : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            label->setFocusPolicy(Qt::NoFocus);
            return label;
        }
        case ControlKind::Frame: {
            auto* frame = new QFrame(host);
            frame->setFrameShape(QFrame::Box);
            frame->setFrameShadow(QFrame::Plain);
            frame->setLineWidth(1);
            frame->setFocusPolicy(Qt::NoFocus);
            // A frame usually encloses other controls; clicks inside it go to whatever lies
            // beneath.
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            return frame;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(host);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setUniformItemSizes(true);
            list->setFrameShape(QFrame::Box);
            list->setVerticalScrollBarPolicy((item.style & CTL_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            QObject::connect(list, &QListWidget::itemSelectionChanged, list, [c, list] {
                // The quiet property is set by the list functions below around their own changes,
                // so that a selection made by the program is not reported as the user's.
                if (!alive(c) || list->property("shelflog_quiet").toBool()) return;
                if (c->control_style & CTL_NOTIFY) send_command(c->parent, c->id, LBN_SELCHANGE);
            });
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, [c] {
                if (alive(c) && (c->control_style & CTL_NOTIFY)) send_command(c->parent, c->id, LBN_DBLCLK);
            });
            return list;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(host);
            combo->setEditable(false);
            // The template's height covers the closed line and the dropped list, so one line is
            // taken off: 100 pixels with lines of 16 give 6, less one, so 5 rows. At least one row
            // is shown.
            combo->setMaxVisibleItems(std::max(1, du_y(dlg, item.cy) / std::max(1, combo->fontMetrics().height()) - 1));
            // Qt raises activated for a choice by the user, even of the same line again, and not
            // for setCurrentIndex, so the program's own selections send nothing.
            QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [c](int) {
                if (alive(c)) send_command(c->parent, c->id, CBN_SELCHANGE);
            });
            return combo;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(host);
            // The same range that progress_set_pos() clamps to.
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(true);
            bar->setFocusPolicy(Qt::NoFocus);
            return bar;
        }
        case ControlKind::PictureButton: {
            auto* picture = new PictureButton(c, host);
            picture->setFocusPolicy(Qt::NoFocus);
            QObject::connect(picture, &QAbstractButton::clicked, picture, [c] {
                if (alive(c)) send_command(c->parent, c->id, BN_CLICKED);
            });
            return picture;
        }
    }
    // A kind with no case above ends up here and makes build_controls() fail.
    return nullptr;
}

template <typename W>
W* widget_as(const Window* dlg, int id) {
    Window* c = control_of(dlg, id);
    // Null when the id is unknown, when the widget is gone or when it is of another class, so an
    // operation meant for one kind of control does nothing to another.
    return c ? qobject_cast<W*>(c->widget.data()) : nullptr;
}

// Inserts a line keeping a sorted list in order (after equal lines), or at the end.
int sorted_insert_index(const Window* c, int count, const std::string& text,
                        const std::function<std::string(int)>& line_at) {
    if (!(c->control_style & CTL_SORTED)) return count;
    // A binary search for the first line greater than the text, which relies on the list being in
    // order already. Adding "PEAR" to "apple", "Pear", "pear", "Zoo" tests "pear" (not greater, lo
    // = 3), then "Zoo" (greater, hi = 3), and returns 3.
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare_nocase(line_at(mid), text) <= 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

Window* control_of(const Window* dlg, int id) {
    if (!alive(dlg)) return nullptr;
    for (Window* c : dlg->children) {
        // The first living control with the id wins, so among controls that share an id the later
        // ones cannot be reached this way.
        if (c->kind == WindowKind::Control && c->id == id && alive(c)) return c;
    }
    return nullptr;
}

bool build_controls(Window* dlg, const DialogTemplate& t) {
    QWidget* host = dlg->canvas;
    QWidget* previous = nullptr;
    for (int i = 0; i < t.item_count; ++i) {
        const DialogItem& item = t.items[i];
        Window* c = new_window(WindowKind::Control);
        // The control's record is filled in and linked to the dialog before its widget exists,
        // because the widget's handlers read the parent, id and style from it.
        c->parent = dlg;
        c->id = item.id;
        c->control_kind = item.kind;
        c->control_style = item.style;
        dlg->children.push_back(c);
        QWidget* w = make_widget(dlg, c, item, host);
        // The controls made so far, this one included, stay among the dialog's children; nothing
        // is undone here.
        if (!w) return false;
        c->widget = w;
        bind_widget(w, c);
        // A drop-down list's height is that of the list it drops; closed, it is one line high.
        const int height = item.kind == ControlKind::DropDownList ? w->sizeHint().height() : du_y(dlg, item.cy);
        w->setGeometry(du_x(dlg, item.x), du_y(dlg, item.y), du_x(dlg, item.cx), height);
        if (item.style & CTL_DISABLED) w->setEnabled(false);
        // Such a control can still be given the focus with the mouse, but Tab passes it by.
        if ((item.style & CTL_NO_TABSTOP) && w->focusPolicy() != Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
        if (w->focusPolicy() != Qt::NoFocus) {
            // Tab order follows the order of the template; controls that take no focus are left
            // out of the chain.
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        w->show();
    }
    return true;
}

void focus_first_tab_stop(Window* dlg) {
    for (Window* c : dlg->children) {
        if (c->kind != WindowKind::Control || !c->widget) continue;
        const Qt::FocusPolicy policy = c->widget->focusPolicy();
        // These are the policies that include Tab. A control marked CTL_NO_TABSTOP has ClickFocus
        // by now and is skipped, as are disabled ones.
        if (c->widget->isEnabled() && (policy == Qt::StrongFocus || policy == Qt::TabFocus || policy == Qt::WheelFocus)) {
            c->widget->setFocus(Qt::TabFocusReason);
            // With the text selected, the first key typed replaces it.
            if (auto* edit = qobject_cast<QLineEdit*>(c->widget.data())) edit->selectAll();
            return;
        }
    }
}

Window* get_dlg_item(const Window* dlg, int id) { return control_of(dlg, id); }

bool is_edit_control(const Window* w) {
    return alive(w) && w->kind == WindowKind::Control && w->control_kind == ControlKind::Edit;
}

bool edit_deletes_forward(const Window* w) {
    if (!is_edit_control(w) || !w->widget) return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w->widget.data())) {
        // True when the Delete key would have something to remove: a selection, or a character
        // after the cursor.
        return edit->hasSelectedText() || edit->cursorPosition() < edit->text().size();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w->widget.data())) {
        const QTextCursor cursor = plain->textCursor();
        return cursor.hasSelection() || !cursor.atEnd();
    }
    return false;
}

void set_dlg_item_text(Window* dlg, int id, const char* text) {
    Window* c = control_of(dlg, id);
    if (!c || !c->widget) return;
    // A null text counts as empty.
    const QString s = from_1252(text ? text : "");
    QWidget* w = c->widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The limit is applied to the 1252 bytes, one to a character, so cutting cannot split a
        // character.
        const std::string bytes = to_1252(s).substr(0, static_cast<size_t>(c->text_limit));
        // The handler is tied to textChanged, so a text that differs from the present one sends
        // EN_UPDATE and EN_CHANGE just as typing does. A dialog procedure that sets a box from its
        // own EN_CHANGE is entered again.
        edit->setText(from_1252(bytes.c_str()));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        QString lines = s;
        // The box keeps its lines apart with "\n" alone; multiline_bytes() puts the "\r\n" back on
        // reading.
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Makes multiline_changed() take the text whole. That call happens inside setPlainText, so
        // the flag can be taken off right after.
        plain->setProperty("shelflog_setting", true);
        plain->setPlainText(lines);
        plain->setProperty("shelflog_setting", false);
    } else if (auto* path = dynamic_cast<PathLabel*>(w)) {
        path->set_full_text(s);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        // Texts the program sets (a folder's path, a count) are shown as they are, "&" included.
        label->setText(s);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(s);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // MatchFixedString compares whole lines without regard to case. With no match the index is
        // -1, which clears the selection.
        const int at = combo->findText(s, Qt::MatchFixedString);
        QSignalBlocker block(combo);
        combo->setCurrentIndex(at);
    }
}

int get_dlg_item_text(const Window* dlg, int id, char* buffer, int size) {
    Window* c = control_of(dlg, id);
    // An unknown control reads as an empty text, so the caller's buffer is handled in the same way
    // as for a known one.
    if (!c || !c->widget) return copy_out("", buffer, size);
    QWidget* w = c->widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return copy_out(to_1252(edit->text()), buffer, size);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return copy_out(multiline_bytes(plain), buffer, size);
    // Must come before the QLabel test, which a PathLabel also passes and which would return the
    // shortened text. The class has no Q_OBJECT, so qobject_cast could not tell it from a plain
    // label.
    if (auto* path = dynamic_cast<PathLabel*>(w)) return copy_out(to_1252(path->full_text()), buffer, size);
    if (auto* label = qobject_cast<QLabel*>(w)) return copy_out(to_1252(label->text()), buffer, size);
    if (auto* button = qobject_cast<QPushButton*>(w)) return copy_out(to_1252(button->text()), buffer, size);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return copy_out(combo->currentIndex() < 0 ? std::string() : to_1252(combo->currentText()), buffer, size);
    }
    return copy_out("", buffer, size);
}

// ---- Progress bars.
void progress_set_pos(Window* dlg, int id, int percent) {
    if (auto* bar = widget_as<QProgressBar>(dlg, id)) bar->setValue(std::clamp(percent, 0, 100));
}

int progress_get_pos(const Window* dlg, int id) {
    const auto* bar = widget_as<QProgressBar>(dlg, id);
    // -1 lies outside the bar's range of 0 to 100, so it cannot be mistaken for a position.
    return bar != nullptr ? bar->value() : -1;
}

// ---- Edit boxes.
void edit_limit_text(Window* dlg, int id, int max_bytes) {
    Window* c = control_of(dlg, id);
    if (!c) return;
    // Zero or less restores the default limit. A multi-line box is held to the new limit from its
    // next change on, in multiline_changed().
    c->text_limit = max_bytes <= 0 ? DEFAULT_EDIT_LIMIT : max_bytes;
    // One 1252 byte is one character in the box.
    if (auto* edit = qobject_cast<QLineEdit*>(c->widget.data())) edit->setMaxLength(c->text_limit);
}

void edit_set_read_only(Window* dlg, int id, bool read_only) {
    Window* c = control_of(dlg, id);
    if (!c) return;
    if (auto* edit = qobject_cast<QLineEdit*>(c->widget.data())) edit->setReadOnly(read_only);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(c->widget.data())) plain->setReadOnly(read_only);
}

void edit_set_sel(Window* dlg, int id, int start, int end) {
    Window* c = control_of(dlg, id);
    if (!c) return;
    if (auto* edit = qobject_cast<QLineEdit*>(c->widget.data())) {
        const int length = static_cast<int>(edit->text().size());
        const int from = std::clamp(start, 0, length);
        // A negative end means the end of the text, and an end before the start selects nothing.
        // In a text of 5, start 2 with end -1 selects 3 characters.
        const int to = end < 0 ? length : std::clamp(end, from, length);
        edit->setSelection(from, to - from);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c->widget.data())) {
        QTextCursor cursor = plain->textCursor();
        const int length = static_cast<int>(plain->toPlainText().size());
        cursor.setPosition(std::clamp(start, 0, length));
        // KeepAnchor leaves the other end of the selection at the start position, so here an end
        // before the start selects backwards.
        cursor.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

// ---- List boxes.
int list_add_string(Window* dlg, int id, const char* text) {
    auto* list = widget_as<QListWidget>(dlg, id);
    if (!list) return LB_ERR;
    const std::string bytes = text ? text : "";
    // The new line's place. In a sorted list, lines added later can move it, so the index returned
    // holds only until the next change.
    const int at = sorted_insert_index(control_of(dlg, id), list->count(), bytes,
                                       [list](int i) { return to_1252(list->item(i)->text()); });
    // Keeps any change of selection during the insertion from being sent to the dialog as
    // LBN_SELCHANGE.
    list->setProperty("shelflog_quiet", true);
    list->insertItem(at, from_1252(bytes.c_str()));
    list->setProperty("shelflog_quiet", false);
    return at;
}

void list_reset_content(Window* dlg, int id) {
    if (auto* list = widget_as<QListWidget>(dlg, id)) {
        // Clearing the list also drops its selection, which must not be reported as the user's
        // doing.
        list->setProperty("shelflog_quiet", true);
        list->clear();
        list->setProperty("shelflog_quiet", false);
    }
}

int list_get_count(const Window* dlg, int id) {
    auto* list = widget_as<QListWidget>(dlg, id);
    return list ? list->count() : LB_ERR;
}

int list_get_cur_sel(const Window* dlg, int id) {
    auto* list = widget_as<QListWidget>(dlg, id);
    if (!list) return LB_ERR;
    // The selected line is asked for, not the current one: Qt can have a current row that is not
    // selected.
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int list_set_cur_sel(Window* dlg, int id, int index) {
    auto* list = widget_as<QListWidget>(dlg, id);
    if (!list) return LB_ERR;
    list->setProperty("shelflog_quiet", true);
    // An index out of range, such as -1, is the way to clear the selection; the result is then
    // LB_ERR although the clearing was done.
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setProperty("shelflog_quiet", false);
        return LB_ERR;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->setProperty("shelflog_quiet", false);
    return index;
}

int list_get_text(const Window* dlg, int id, int index, char* buffer, int size) {
    auto* list = widget_as<QListWidget>(dlg, id);
    if (!list || index < 0 || index >= list->count()) {
        // The buffer is given an empty text as well, so a caller that ignores the result does not
        // read old contents.
        copy_out("", buffer, size);
        return LB_ERR;
    }
    return copy_out(to_1252(list->item(index)->text()), buffer, size);
}

// ---- Drop-down lists.
int combo_add_string(Window* dlg, int id, const char* text) {
    auto* combo = widget_as<QComboBox>(dlg, id);
    if (!combo) return CB_ERR;
    const std::string bytes = text ? text : "";
    const int at = sorted_insert_index(control_of(dlg, id), combo->count(), bytes,
                                       [combo](int i) { return to_1252(combo->itemText(i)); });
    QSignalBlocker block(combo);
    // Taken before the insertion, because Qt selects the first line added to an empty drop-down
    // list by itself.
    const int selected = combo->currentIndex();
    combo->insertItem(at, from_1252(bytes.c_str()));
    // A new list has no selection until one is made.
    combo->setCurrentIndex(selected < 0 ? -1 : (selected >= at ? selected + 1 : selected));
    return at;
}

void combo_reset_content(Window* dlg, int id) {
    if (auto* combo = widget_as<QComboBox>(dlg, id)) {
        QSignalBlocker block(combo);
        combo->clear();
    }
}

int combo_get_cur_sel(const Window* dlg, int id) {
    auto* combo = widget_as<QComboBox>(dlg, id);
    return combo ? (combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex()) : CB_ERR;
}

int combo_set_cur_sel(Window* dlg, int id, int index) {
    auto* combo = widget_as<QComboBox>(dlg, id);
    if (!combo) return CB_ERR;
    QSignalBlocker block(combo);
    if (index < 0 || index >= combo->count()) {
        // As with list boxes, an index out of range clears the selection and returns the error
        // value.
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int combo_select_string(Window* dlg, int id, int start, const char* prefix) {
    auto* combo = widget_as<QComboBox>(dlg, id);
    if (!combo || !prefix) return CB_ERR;
    const int n = combo->count();
    const std::string want = prefix;
    for (int k = 1; k <= n; ++k) {
        const int i = ((start < 0 ? -1 : start) + k) % n;
        const std::string line = to_1252(combo->itemText(i));
        // Compares just the beginning of the line, without regard to case; an empty prefix matches
        // the first line tried.
        if (line.size() >= want.size() && compare_nocase(line.substr(0, want.size()), want) == 0) {
            QSignalBlocker block(combo);
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return CB_ERR;
}
