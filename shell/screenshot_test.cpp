// The screenshot that software centres show (doc/screenshots/, named in the metainfo): the main
// window over the sample catalogue, drawn here as every test draws it, so that it shows the program
// as it is. scripts/screenshots runs this test and copies the picture into doc/screenshots/.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "books/book_csv.h"
#include "books/csv.h"
#include "session/grid_fixture.h"

namespace {

// The sample catalogue: the first books of the test data's real ones, as an import stores them.
void make_sample_catalogue(const char* name, size_t books) {
    std::ifstream in(SHELFLOG_TEST_DATA "/goodbooks-excerpt.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string csv = text.str();
    RecordFile file{};
    char work[CATALOGUE_WORK_SIZE];
    ASSERT_EQ(rf_create(&file, name, work, CATALOGUE_WORK_SIZE), RF_OK);
    Point_Fields_At(&current_book);
    CsvReader reader = Csv_Open(csv);
    std::vector<std::string> fields;
    long line = 0;
    size_t added = 0;
    while (added < books && Csv_Next_Row(reader, fields, line) == CSV_ROW) {
        if (Book_Csv_Is_Header(fields)) continue;
        if (Book_From_Csv(fields, BookImportOptions{true, false}, current_book).refused) continue;
        ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
        ++added;
    }
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(added, books);
}

// Width and height of a PNG file, from its header; 0 x 0 when it cannot be read.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return {0, 0};
    auto be32 = [&](int at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST_F(GridTest, TheScreenshotIsTheMainWindowOverTheSampleCatalogue) {
    make_sample_catalogue("books.db", 40);
    open("books.db");
    const std::vector<DrawOp> ops = paint();
    ASSERT_EQ(column_texts(ops, column_x(0)).size(), static_cast<size_t>(grid.last - grid.top + 1))
        << "every row of the grid shows a book";

    std::filesystem::create_directories(build_file("screenshots"));
    const std::string drawn = build_file("screenshots/main-window.png");
    ASSERT_TRUE(save_window_png(window, drawn.c_str()));
    // The metainfo gives the committed picture's size; a window that has changed its size since
    // needs the picture made again.
    const std::string committed = SHELFLOG_TEST_DATA "/../../doc/screenshots/main-window.png";
    ASSERT_NE(png_size(drawn), std::make_pair(0u, 0u));
    EXPECT_EQ(png_size(drawn), png_size(committed))
        << "the main window is no longer the size of doc/screenshots/main-window.png: run scripts/screenshots";
}

}  // namespace
