// config.dat: the bytes a save writes, the round trip, and every way a file on disk can be missing,
// short, long or garbled, with the message the user sees.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "books/book_record.h"
#include "session/catalogue_file.h"
#include "features/config.h"
#include "shell/dispatch.h"
#include "session/grid.h"
#include "session/grid_fixture.h"
#include "shell/frame_fixture.h"

namespace {

struct Blocks {
    Color colors[CONFIG_COLORS]{};
    FontSettings settings{};
    LogFont font{};
    char file_name[CONFIG_NAME_SIZE]{};
    ConfigBlocks view() { return {colors, &settings, &font, file_name}; }
};

Blocks sample() {
    Blocks b;
    for (int i = 0; i < CONFIG_COLORS; ++i) b.colors[i] = rgb(static_cast<uint8_t>(i), 0x80, 0xFF);
    b.settings = {FONT_SETTINGS_BYTES, 7, 0, 0x12345678, 120, GRID_FONT_FLAGS, rgb(1, 2, 3), 0, 0, 0, 0, 0,
                  SCREEN_FONTTYPE, GRID_FONT_SIZE_MIN, GRID_FONT_SIZE_MAX};
    b.font.height = -16;
    b.font.weight = 700;
    b.font.italic = 1;
    b.font.pitch_and_family = 0x31;
    std::strcpy(b.font.face_name, "DejaVu Sans Mono");
    std::strcpy(b.file_name, "books.db");
    return b;
}

std::vector<uint8_t> file_bytes() {
    std::ifstream in(CONFIG_FILE_NAME, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::vector<uint8_t>& bytes) {
    std::ofstream out(CONFIG_FILE_NAME, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stored form of sample(), made by a save.
std::vector<uint8_t> saved_sample() {
    Blocks b = sample();
    Save_Config_Blocks(nullptr, b.view());
    msgbox_clear();
    return file_bytes();
}

// Each test in a directory of its own: other tests, in other processes, keep a config.dat in the
// shared working directory.
class ConfigTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        msgbox_set_auto_answer(true);
        home = std::filesystem::current_path();
        char made[] = "/tmp/shelflog-config-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        dir = made;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        dos_fault_clear();
        FrameTest::TearDown();
        if (Catalogue_Handle_Open()) rf_close(&catalogue);
        Forget_Catalogue();
        std::filesystem::current_path(home);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path home, dir;
    static void expect_one_box(const char* text, const char* caption, uint32_t icon) {
        ASSERT_EQ(msgbox_history().size(), 1u);
        EXPECT_EQ(msgbox_history()[0].text, text);
        EXPECT_EQ(msgbox_history()[0].caption, caption);
        EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, icon);
    }
};

TEST_F(ConfigTest, SaveWritesTheFourBlocksByteForByte) {
    Blocks b = sample();
    std::memcpy(b.file_name + 9, "stale", 5);   // bytes after the name's NUL are not written
    write_file(std::vector<uint8_t>(300, 0xAA));  // an older, longer file is replaced whole
    EXPECT_EQ(Save_Config_Blocks(nullptr, b.view()), 1);
    expect_one_box("Configuration Saved", "Status", MB_ICONINFORMATION);

    const std::vector<uint8_t> bytes = file_bytes();
    ASSERT_EQ(bytes.size(), 268u);
    // Colour slot 2 = (2, 0x80, 0xFF), little-endian with a zero top byte.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<uint8_t>{2, 0x80, 0xFF, 0}));
    // Settings record: size 46, point size at 12, flags 0x2041 at 14, font type 0x2000 at 40, sizes 7 and 72.
    EXPECT_EQ(bytes[44], 46);
    EXPECT_EQ(bytes[44 + 8], 0x78);
    EXPECT_EQ(bytes[44 + 12], 120);
    EXPECT_EQ(bytes[44 + 14], 0x41);
    EXPECT_EQ(bytes[44 + 15], 0x20);
    EXPECT_EQ(bytes[44 + 41], 0x20);
    EXPECT_EQ(bytes[44 + 42], 7);
    EXPECT_EQ(bytes[44 + 44], 72);
    // Font: height -16, weight 700, italic, pitch and family, face at 108.
    EXPECT_EQ(bytes[90], 0xF0);
    EXPECT_EQ(bytes[91], 0xFF);
    EXPECT_EQ(bytes[98], 0xBC);
    EXPECT_EQ(bytes[99], 0x02);
    EXPECT_EQ(bytes[100], 1);
    EXPECT_EQ(bytes[107], 0x31);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[108])), "DejaVu Sans Mono");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[140])), "books.db");
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 148, bytes.end()), std::vector<uint8_t>(120, 0));
}

TEST_F(ConfigTest, LoadGivesBackWhatWasSaved) {
    Blocks saved = sample();
    ASSERT_EQ(Save_Config_Blocks(nullptr, saved.view()), 1);
    msgbox_clear();

    Blocks loaded;
    char name[CONFIG_NAME_SIZE] = "old";
    EXPECT_EQ(Load_Config_Blocks(nullptr, loaded.view(), name), 4);
    EXPECT_TRUE(msgbox_history().empty());
    EXPECT_EQ(std::memcmp(loaded.colors, saved.colors, sizeof saved.colors), 0);
    EXPECT_EQ(loaded.settings.flags, GRID_FONT_FLAGS);
    EXPECT_EQ(loaded.settings.point_size, 120);
    EXPECT_EQ(loaded.settings.size_max, 72);
    EXPECT_EQ(loaded.font.height, -16);
    EXPECT_EQ(loaded.font.weight, 700);
    EXPECT_STREQ(loaded.font.face_name, "DejaVu Sans Mono");
    EXPECT_STREQ(name, "books.db");
    EXPECT_STREQ(loaded.file_name, "");   // the name goes to the caller, who opens it
}

TEST_F(ConfigTest, AMissingFileIsTheFirstStart) {
    Blocks b = sample();
    char name[CONFIG_NAME_SIZE] = "x";
    EXPECT_EQ(Load_Config_Blocks(nullptr, b.view(), name), 0);
    expect_one_box("Configuration Not Saved\r   Assuming Defaults", "Default Config", MB_ICONERROR);
    EXPECT_EQ(b.colors[3], sample().colors[3]);
    EXPECT_STREQ(name, "");
}

// Each damaged file: the message, how many blocks were applied, and that nothing past them changed.
TEST_F(ConfigTest, DamagedFilesAreReportedAndLoseNothing) {
    const std::vector<uint8_t> good = saved_sample();
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> no_face_nul = good;
    std::memset(&no_face_nul[108], 'A', 32);
    std::vector<uint8_t> no_name_nul = good;
    std::memset(&no_name_nul[140], 'B', 128);
    std::vector<uint8_t> long_file = good;
    long_file.push_back(0);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
        int applied;
    } const cases[] = {
        {"empty", {}, "Error Reading Colors", 0},
        {"inside the colours", cut(30), "Error Reading Colors", 0},
        {"a colour's top byte", patched(4 * 5 + 3, 1), "Error Reading Colors", 0},
        {"inside the settings", cut(60), "Error Reading Fonts", 1},
        {"inside the font", cut(100), "Error Reading Log Fonts", 2},
        {"a face without its NUL", no_face_nul, "Error Reading Log Fonts", 2},
        {"a giant font height", patched(91, 0x7F), "Error Reading Log Fonts", 2},
        {"a negative width", patched(93, 0x80), "Error Reading Log Fonts", 2},
        {"inside the name", cut(267), "Error reading Filename", 3},
        {"a name without its NUL", no_name_nul, "Error reading Filename", 3},
        {"one byte too many", long_file, "Configuration file is longer than 268 bytes\r   Assuming Defaults", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(c.bytes);
        msgbox_clear();
        Blocks b;   // all zero: whatever a block did not load stays zero
        char name[CONFIG_NAME_SIZE] = "";
        EXPECT_EQ(Load_Config_Blocks(nullptr, b.view(), name), c.applied);
        expect_one_box(c.text, "Config Error", MB_ICONERROR);
        EXPECT_EQ(b.colors[10], c.applied >= 1 ? sample().colors[10] : 0u);
        EXPECT_EQ(b.settings.struct_size, c.applied >= 2 ? FONT_SETTINGS_BYTES : 0u);
        EXPECT_EQ(b.font.height, c.applied >= 3 ? -16 : 0);
        EXPECT_STREQ(b.font.face_name, c.applied >= 3 ? "DejaVu Sans Mono" : "");
        EXPECT_STREQ(name, "");
        EXPECT_EQ(file_bytes(), c.bytes);   // the file itself is left as it was
    }
}

TEST_F(ConfigTest, AnEmptyNameAndAnUnchosenFontRoundTrip) {
    Blocks saved;   // the start-up state: no font chosen, no catalogue open
    ASSERT_EQ(Save_Config_Blocks(nullptr, saved.view()), 1);
    EXPECT_EQ(file_bytes(), std::vector<uint8_t>(268, 0));
    Blocks loaded = sample();
    char name[CONFIG_NAME_SIZE] = "x";
    EXPECT_EQ(Load_Config_Blocks(nullptr, loaded.view(), name), 4);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(loaded.font.height, 0);
    EXPECT_STREQ(loaded.font.face_name, "");
}

// A failing create, a failing write of each block, a short write (a full disk) of each block and a
// failing close: each is reported, and the configuration saved before stays whole.
TEST_F(ConfigTest, SaveReportsTheStepThatFailsAndKeepsTheOldFile) {
    const std::vector<uint8_t> old_file = saved_sample();
    const char* write_texts[] = {"Error Writing Colors", "Error Writing Choose Fonts", "Error Writing Log Fonts",
                                 "Error Writing Filename"};
    Blocks b;   // different from the sample saved before
    auto expect_old_file_kept = [&] {
        EXPECT_EQ(file_bytes(), old_file);
        EXPECT_FALSE(std::filesystem::exists(CONFIG_TEMP_NAME));
    };
    for (DosCall call : {DOS_CALL_CREATE, DOS_CALL_CLOSE}) {
        SCOPED_TRACE(call);
        DosFaultPlan plan;
        plan.call = call;
        plan.nth = 1;
        dos_fault_plan(plan);
        msgbox_clear();
        EXPECT_EQ(Save_Config_Blocks(nullptr, b.view()), 0);
        expect_one_box("Error creating Configuration file", "Config Error", MB_ICONERROR);
        expect_old_file_kept();
        dos_fault_clear();
    }
    for (DosFaultKind kind : {DOS_FAULT_FAIL, DOS_FAULT_SHORT}) {
        for (int block = 1; block <= 4; ++block) {
            SCOPED_TRACE(std::to_string(block) + (kind == DOS_FAULT_SHORT ? " short" : " failed"));
            DosFaultPlan plan;
            plan.call = DOS_CALL_WRITE;
            plan.nth = block;
            plan.kind = kind;
            dos_fault_plan(plan);
            msgbox_clear();
            EXPECT_EQ(Save_Config_Blocks(nullptr, b.view()), 0);
            expect_one_box(write_texts[block - 1], "Config Error", MB_ICONERROR);
            expect_old_file_kept();
            dos_fault_clear();
        }
    }
    // A full disk: the first block is stored whole, the second only in part.
    DosFaultPlan full;
    full.disk_space = CONFIG_COLORS_BYTES + 10;
    dos_fault_plan(full);
    msgbox_clear();
    EXPECT_EQ(Save_Config_Blocks(nullptr, b.view()), 0);
    expect_one_box("Error Writing Choose Fonts", "Config Error", MB_ICONERROR);
    expect_old_file_kept();
}

// ---- The program's own configuration at start-up and from the menu.

// Starts the program as WinMain does, the About box closed and every message box answered.
Window* start_program() {
    msgbox_set_auto_answer(true);
    return start_past_about(true);
}

TEST_F(ConfigTest, FirstStartKeepsTheDefaultsAndOpensNothing) {
    ASSERT_NE(start_program(), nullptr);
    expect_one_box("Configuration Not Saved\r   Assuming Defaults", "Default Config", MB_ICONERROR);
    EXPECT_EQ(msgbox_history()[0].owner, main_window);
    EXPECT_EQ(grid_colors[COLOR_HIGHLIGHT], rgb(255, 0, 0));
    EXPECT_EQ(grid_font_chosen, 0);
    EXPECT_STREQ(current_file, "");
}

TEST_F(ConfigTest, TheSavedCatalogueColoursAndFontComeBackAtTheNextStart) {
    Build_Field_Table();
    make_numbered_catalogue("shelf.db", 3);
    ASSERT_NE(start_program(), nullptr);
    // As the Open dialog leaves it: the catalogue open under the name typed.
    ASSERT_EQ(rf_open(&catalogue, "shelf.db", catalogue_work, CATALOGUE_WORK_SIZE), RF_OK);
    Remember_Catalogue("shelf.db");
    grid_colors[COLOR_TITLE] = rgb(1, 2, 3);
    std::strcpy(grid_font.face_name, "DejaVu Sans Mono");
    grid_font.height = -14;
    msgbox_clear();
    EXPECT_EQ(Dispatch_Command(main_window, WM_COMMAND, 4021, 0), 1);
    expect_one_box("Configuration Saved", "Status", MB_ICONINFORMATION);
    EXPECT_EQ(std::filesystem::file_size(CONFIG_FILE_NAME), 268u);

    destroy_window(main_window);   // closes the catalogue
    main_window = nullptr;
    Forget_Catalogue();
    grid_font = LogFont{};
    msgbox_clear();
    ASSERT_NE(start_program(), nullptr);
    EXPECT_TRUE(msgbox_history().empty());
    EXPECT_STREQ(current_file, "shelf.db");
    EXPECT_TRUE(Catalogue_Handle_Open());
    EXPECT_EQ(grid.count, 3);
    EXPECT_EQ(grid.top, 0);
    EXPECT_EQ(grid_colors[COLOR_TITLE], rgb(1, 2, 3));
    EXPECT_EQ(grid_colors[COLOR_HEADER], rgb(0, 0, 255));
    EXPECT_EQ(grid_font_chosen, 1);
    EXPECT_STREQ(grid_font.face_name, "DejaVu Sans Mono");
    EXPECT_EQ(grid_font.height, -14);
}

// A catalogue of `books` numbered books, and a config.dat with the default colours that names it.
void save_config_naming(const char* name, int books) {
    Build_Field_Table();
    make_numbered_catalogue(name, books);
    Blocks b;
    Grid_Set_Default_Colors();
    std::memcpy(b.colors, grid_colors, sizeof b.colors);
    std::strcpy(b.file_name, name);
    ASSERT_EQ(Save_Config_Blocks(nullptr, b.view()), 1);
    msgbox_clear();
}

// The catalogue is reopened while the main window is still being created, before the Controls bar
// exists: its scroll bars must still get the ranges an Open gives them, or they stay dead.
TEST_F(ConfigTest, ACatalogueReopenedAtStartHasWorkingScrollBars) {
    save_config_naming("shelf.db", 40);

    ASSERT_NE(start_program(), nullptr);
    ASSERT_EQ(grid.count, 40);
    int low = -1, high = -1;
    get_scroll_range(main_window, SB_VERT, &low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 39));
    get_scroll_range(main_window, SB_HORZ, &low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 6));

    // The scroll bar moves the grid.
    test_scroll(main_window, SB_VERT, SB_PAGEDOWN);
    EXPECT_GT(grid.top, 0);
    EXPECT_EQ(get_scroll_pos(main_window, SB_VERT), grid.top);
}

TEST_F(ConfigTest, ASavedCatalogueThatIsGoneIsReportedAndNothingIsOpen) {
    save_config_naming("gone.db", 1);
    std::remove("gone.db");

    ASSERT_NE(start_program(), nullptr);
    expect_one_box("Error Opening Filename specified in Save Configuration\rThere is no such file.", "Open Error", MB_ICONERROR);
    EXPECT_STREQ(current_file, "");
    EXPECT_FALSE(Catalogue_Handle_Open());
}

}  // namespace
