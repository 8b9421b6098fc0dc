// Message boxes: the seam tests answer through, and the real box a user sees.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

// Checks message_box on both of its paths: answered from the queue or the default button with no
// box shown, and as a real box worked through Qt. The tests of the real box turn the auto answer
// off first, since message_box would otherwise return before creating one. As message_box blocks
// in its own event loop, each action on the box is handed to when_modal before the call and runs
// while the call waits.
class MessageBoxTest : public LayerTest {};

TEST_F(MessageBoxTest, QueuedAnswersAreUsedInOrderAndEveryBoxIsRecorded) {
    msgbox_queue_answer(IDRETRY);
    msgbox_queue_answer(IDCANCEL);
    EXPECT_EQ(message_box(nullptr, "DataBase Error -4, refer to ERROR APPENDIX", "DataBase Error",
                          MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    EXPECT_EQ(message_box(nullptr, "DataBase Error -4, refer to ERROR APPENDIX", "DataBase Error",
                          MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    // Nothing queued: the auto answer is the default button.
    EXPECT_EQ(message_box(nullptr, "Replace?", "EditFile", MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2), IDCANCEL);
    // With no MB_DEFBUTTON flag the index is 0, and the only button is OK. The null caption is
    // looked at again below.
    EXPECT_EQ(message_box(nullptr, "Wildcards not allowed.", nullptr, MB_ICONEXCLAMATION), IDOK);
    const auto& shown = msgbox_history();
    // This is an ASSERT because the lines below index up to 3 and would read past the end of a
    // shorter history.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, "DataBase Error");
    EXPECT_EQ(shown[0].flags & MB_BUTTONS_MASK, MB_RETRYCANCEL);
    EXPECT_EQ(shown[0].flags & MB_ICON_MASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[1].result, IDCANCEL);
    EXPECT_EQ(shown[3].caption, "Error");   // no caption given: the system's default
    EXPECT_EQ(shown[3].text, "Wildcards not allowed.");
}

// The real box: its text broken at "\r", its caption, icon and buttons, and the button pressed.
TEST_F(MessageBoxTest, TheShownBoxBreaksLinesAtCarriageReturnsAndAnswersTheButtonPressed) {
    msgbox_set_auto_answer(false);
    // One box to show: its flags and the button to press, then the icon and buttons Qt should hold
    // for those flags.
    struct Case {
        uint32_t flags;
        int press;
        QMessageBox::Icon icon;
        std::vector<QMessageBox::StandardButton> buttons;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO, QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No}},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY, QMessageBox::Warning, {QMessageBox::Retry, QMessageBox::Cancel}},
        {MB_OK | MB_ICONSTOP, IDOK, QMessageBox::Critical, {QMessageBox::Ok}},
        {MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL, QMessageBox::Information, {QMessageBox::Ok, QMessageBox::Cancel}},
    };
    for (const Case& c : cases) {
        // The callback fills these by reference while message_box runs, so they must outlive that
        // call. They are new for each case, so nothing is carried over from the one before.
        std::string text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::vector<QMessageBox::StandardButton> buttons;
        when_modal([&](Window*) {
            modal_message_box_text(&text, &caption);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // If the active widget is no message box, icon and buttons keep their empty values and
            // the comparisons below fail without a null pointer being used.
            if (box) {
                icon = box->icon();
                for (QAbstractButton* b : box->buttons()) buttons.push_back(box->standardButton(b));
            }
            // The press ends the box, so it comes after everything that is read from it.
            press_message_box_button(c.press);
        });
        const int answer = message_box(nullptr,
                                       "You have just Entered the title\r[The Hobbit],\rbut havn't saved it.\r RETURN "
                                       "to Main Screen anyway?",
                                       "Record not Saved", c.flags);
        EXPECT_EQ(answer, c.press);
        // Each "\r" comes back as "\n", and the space in front of RETURN is kept.
        EXPECT_EQ(text, "You have just Entered the title\n[The Hobbit],\nbut havn't saved it.\n RETURN to Main Screen anyway?");
        EXPECT_EQ(caption, "Record not Saved");
        EXPECT_EQ(icon, c.icon);
        // Both lists are sorted, so the test checks which buttons are there and not the order Qt
        // lists them in.
        std::sort(buttons.begin(), buttons.end());
        std::vector<QMessageBox::StandardButton> want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(buttons, want);
    }
}

TEST_F(MessageBoxTest, EscapeAnswersCancelOrTheOnlyButton) {
    msgbox_set_auto_answer(false);
    // MB_RETRYCANCEL takes the Cancel branch of escape_answer, and MB_OK the branch for a single
    // button.
    for (const auto& [flags, expected] : {std::pair<uint32_t, int>{MB_RETRYCANCEL, IDCANCEL}, {MB_OK, IDOK}}) {
        when_modal([](Window*) { test_key(nullptr, VK_ESCAPE); });
        EXPECT_EQ(message_box(nullptr, "Caf\xE9", "Status", flags), expected);
    }
}

}  // namespace
