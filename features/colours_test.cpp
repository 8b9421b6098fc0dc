// The Configure menu's colour and font commands: the slot each colour command sets, what the pickers
// are asked, cancelling, and the font description and settings record they leave for config.dat.
#include <cstring>

#include "features/colours.h"
#include "features/config.h"
#include "shell/dispatch.h"
#include "features/fonts.h"
#include "shell/frame_fixture.h"

namespace {

class ConfigureTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        common_dialogs_clear();
        Grid_Set_Default_Colors();
        grid_font = LogFont{};
        grid_font_chosen = 0;
        font_settings = FontSettings{};
    }
    void TearDown() override {
        common_dialogs_clear();
        FrameTest::TearDown();
    }
};

TEST_F(ConfigureTest, EachColourCommandSetsItsSlot) {
    const struct {
        int command;
        int slot;
    } cases[] = {{4012, 0}, {10038, 1}, {4019, 3}, {4013, 4}, {4014, 5}, {4015, 6},
                 {4016, 7}, {4017, 8}, {10039, 9}, {4018, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Grid_Set_Default_Colors();
        Color before[GRID_COLORS];
        std::memcpy(before, grid_colors, sizeof before);
        const Color chosen = rgb(10, 20, static_cast<uint8_t>(c.command & 0xFF));
        color_queue_answer(true, chosen);
        dialog_shown = 0;
        EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, c.command, 0), 1);
        for (int slot = 0; slot < GRID_COLORS; ++slot) {
            EXPECT_EQ(grid_colors[slot], slot == c.slot ? chosen : before[slot]) << slot;
        }
    }
    ASSERT_EQ(common_dialog_history().size(), 10u);
    EXPECT_EQ(common_dialog_history()[0].kind, CommonDialogCall::Color);
    EXPECT_EQ(common_dialog_history()[0].flags, CC_RGBINIT | CC_PREVENTFULLOPEN);
    EXPECT_EQ(Color_Slot(4020), -1);
    EXPECT_EQ(Color_Slot(2), -1);   // slot 2 has no command
}

TEST_F(ConfigureTest, ACancelledColourChangesNothingAndTheCommandStillWorks) {
    color_queue_answer(false, rgb(1, 1, 1));
    Choose_Grid_Color(nullptr, 4013);
    EXPECT_EQ(grid_colors[COLOR_TITLE], rgb(50, 50, 0));
    // The same command again opens the picker again.
    color_queue_answer(true, rgb(1, 1, 1));
    Choose_Grid_Color(nullptr, 4013);
    EXPECT_EQ(grid_colors[COLOR_TITLE], rgb(1, 1, 1));
    EXPECT_EQ(common_dialog_history().size(), 2u);

    // Right after another dialog has been shown, the command does nothing.
    dialog_shown = 1;
    color_queue_answer(true, rgb(2, 2, 2));
    Choose_Grid_Color(nullptr, 4013);
    EXPECT_EQ(grid_colors[COLOR_TITLE], rgb(1, 1, 1));
    EXPECT_EQ(common_dialog_history().size(), 2u);
    common_dialogs_clear();   // the queued answer is not used
}

TEST_F(ConfigureTest, TheFontCommandEditsTheGridFontAndFillsTheSettingsRecord) {
    LogFont chosen{};
    chosen.height = -17;
    chosen.weight = 700;
    std::strcpy(chosen.face_name, "DejaVu Serif");
    font_queue_answer(true, chosen, 130);
    dialog_shown = 0;
    EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, 4020, 0), 1);
    EXPECT_EQ(dialog_shown, 1);
    EXPECT_EQ(grid_font_chosen, 1);
    EXPECT_EQ(grid_font.height, -17);
    EXPECT_EQ(grid_font.weight, 700);
    EXPECT_STREQ(grid_font.face_name, "DejaVu Serif");
    ASSERT_EQ(common_dialog_history().size(), 1u);
    EXPECT_EQ(common_dialog_history()[0].kind, CommonDialogCall::Font);
    EXPECT_EQ(common_dialog_history()[0].flags, 0x2041u);

    // The settings record as config.dat stores it.
    uint8_t bytes[CONFIG_SETTINGS_BYTES];
    Encode_Font_Settings(font_settings, bytes);
    EXPECT_EQ(bytes[0], 46);
    EXPECT_EQ(bytes[12], 130);
    EXPECT_EQ(bytes[14], 0x41);
    EXPECT_EQ(bytes[15], 0x20);
    EXPECT_EQ(bytes[41], 0x20);
    EXPECT_EQ(bytes[42], 7);
    EXPECT_EQ(bytes[44], 72);

    // Cancelled, the description stays as it was.
    font_queue_answer(false, LogFont{}, 0);
    Choose_Grid_Font(nullptr);
    EXPECT_STREQ(grid_font.face_name, "DejaVu Serif");
    EXPECT_EQ(font_settings.flags, GRID_FONT_FLAGS);
}

}  // namespace
