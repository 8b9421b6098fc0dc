// File > Import... and File > Export... as a user drives them: the format told from the file, the
// mapping and the preview, the run with its progress bar, a Cancel in the middle that keeps a whole
// prefix of the rows, the report and its file, the grid with the new books; the export's files.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "books/book_csv.h"
#include "features/export_dialog.h"
#include "features/import_dialog.h"
#include "session/grid_fixture.h"
#include "session/grid_internal.h"

namespace {

std::string slurp(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::string item_text(Window* dialog, int id) {
    char text[4096];
    get_dlg_item_text(dialog, id, text, sizeof text);
    return text;
}

std::vector<std::string> list_lines(Window* dialog, int id) {
    std::vector<std::string> lines;
    for (int i = 0; i < list_get_count(dialog, id); ++i) {
        char text[1024];
        list_get_text(dialog, id, i, text, sizeof text);
        lines.push_back(text);
    }
    return lines;
}

const std::string GOODREADS = std::string(SHELFLOG_TEST_DATA) + "/goodreads-export.csv";

class ImportDialogTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        open_six();
    }
    // Types the file's name and presses Read.
    static void read(Window* dialog, const std::string& name) {
        set_dlg_item_text(dialog, IDC_IMPORT_NAME, name.c_str());
        test_click(get_dlg_item(dialog, IDC_IMPORT_READ));
    }
};

TEST_F(ImportDialogTest, AnExportIsReadShownMappedAndImportedIntoTheGrid) {
    std::string format, report, mapping_title, mapping_last;
    std::vector<std::string> preview, changed;
    int progress = -1;
    run_dialog(Import_Books, [&](Window* dialog) {
        read(dialog, GOODREADS);
        format = item_text(dialog, IDC_IMPORT_FORMAT);
        mapping_title = item_text(dialog, IDC_IMPORT_MAP_FIRST);
        mapping_last = item_text(dialog, IDC_IMPORT_MAP_FIRST + 1);
        preview = list_lines(dialog, IDC_IMPORT_PREVIEW);
        // Location from "Exclusive Shelf" (column 19): the fields not changed keep all their columns.
        test_pick(dialog, IDC_IMPORT_MAP_FIRST + 6, 19);
        changed = list_lines(dialog, IDC_IMPORT_PREVIEW);
        test_click(get_dlg_item(dialog, IDC_IMPORT_RUN));
        report = item_text(dialog, IDC_IMPORT_REPORT);
        progress = progress_get_pos(dialog, IDC_IMPORT_PROGRESS);
        test_click(get_dlg_item(dialog, IDCANCEL));   // closes, now that nothing runs
    });
    EXPECT_EQ(format, "Format: Goodreads export, comma-separated, UTF-8; about 5 rows.");
    EXPECT_EQ(mapping_title, "Title");
    EXPECT_EQ(mapping_last, "Author l-f, else Author");
    ASSERT_EQ(preview.size(), 5u);
    EXPECT_EQ(preview[0].substr(0, 66), "Title: The Hobbit | Author Last: Tolkien | Author First: J.R.R. | ");
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_NE(changed[0].find("| Location: read | Comments: ISBN13: 9780618260300; Year: 2002; Shelf: read"),
              std::string::npos)
        << changed[0];
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(report.substr(0, report.find("\r\n")), "Imported 5 books from " + GOODREADS + ".");
    EXPECT_NE(report.find("Rows read: 5; cut to fit (whole text in the comments): 3; refused: 0."), std::string::npos)
        << report;
    EXPECT_EQ(grid.count, 11);
    EXPECT_EQ(books_in_catalogue(), 11);
    EXPECT_EQ(first_row(), "A Game Of Thrones (a Song Of Ice And") << "the new books are in the grid";
}

// A field the format takes from several columns says so in its list, as the preview shows it; one
// of those columns picked alone is then all the field takes, as the format reads it (the ISBN's
// digits under its label), and the joined entry picked again takes them all.
TEST_F(ImportDialogTest, AListNamesEveryColumnItsFieldJoinsAndOneCanBePickedAlone) {
    constexpr int COMMENTS = IDC_IMPORT_MAP_FIRST + 7, ISBN13_COLUMN = 6;
    std::string comments_list, isbn_list;
    std::vector<std::string> joined, alone, again;
    run_dialog(Import_Books, [&](Window* dialog) {
        read(dialog, GOODREADS);
        comments_list = item_text(dialog, COMMENTS);
        joined = list_lines(dialog, IDC_IMPORT_PREVIEW);
        test_pick(dialog, COMMENTS, ISBN13_COLUMN + 2);   // after "(none)" and the joined entry
        isbn_list = item_text(dialog, COMMENTS);
        alone = list_lines(dialog, IDC_IMPORT_PREVIEW);
        test_click(get_dlg_item(dialog, IDC_IMPORT_RUN));
        test_pick(dialog, COMMENTS, 1);
        again = list_lines(dialog, IDC_IMPORT_PREVIEW);
        test_click(get_dlg_item(dialog, IDCANCEL));
    });
    EXPECT_EQ(comments_list, "Additional Authors + ISBN13 + Year Published + Exclusive Shelf + Date Read");
    ASSERT_FALSE(joined.empty());
    const std::string hobbit = "Comments: ISBN13: 9780618260300; Year: 2002; Shelf: read; Read: 2019/03/02";
    EXPECT_EQ(joined[0].substr(joined[0].size() - hobbit.size()), hobbit) << joined[0];
    EXPECT_EQ(isbn_list, "ISBN13");
    ASSERT_FALSE(alone.empty());
    const std::string isbn = " | Comments: ISBN13: 9780618260300";
    EXPECT_EQ(alone[0].substr(alone[0].size() - isbn.size()), isbn) << alone[0];
    EXPECT_EQ(again, joined);
    ASSERT_EQ(rf_find(&catalogue, KEY_TITLE, "The Hobbit", 'S', RF_FIND_EQUAL), RF_OK);
    Point_Fields_At(&current_book);
    ASSERT_EQ(rf_read(&catalogue, book_fields), RF_OK);
    // The publisher was cut to fit, and kept whole ahead of the comments.
    EXPECT_STREQ(current_book.comments, "Publisher: Houghton Mifflin; Isbn13: 9780618260300");
}

// The dialog fits where the program's default main window fits (a small screen): no larger than
// that window, wholly on the screen, every control inside it and none over another, drawn at the
// sizes the toolkit gives them.
TEST_F(ImportDialogTest, TheDialogFitsTheDefaultMainWindowWithEveryControlWhole) {
    const Rect main = get_window_rect(window);
    const DialogTemplate* t = find_dialog_template(IMPORT_TEMPLATE);
    ASSERT_NE(t, nullptr);
    Rect dialog{}, client{};
    std::vector<std::pair<int, Rect>> controls;
    run_dialog(Import_Books, [&](Window* d) {
        read(d, GOODREADS);   // every list filled
        dialog = get_window_rect(d);
        // The client area on the screen: the frame as wide at the bottom as at the sides.
        const Rect inner = get_client_rect(d);
        const int side = (dialog.width() - inner.width()) / 2;
        client = Rect{dialog.left + side, dialog.bottom - side - inner.height(), dialog.right - side, dialog.bottom - side};
        for (int i = 0; i < t->item_count; ++i)
            controls.emplace_back(t->items[i].id, get_window_rect(get_dlg_item(d, t->items[i].id)));
        test_click(get_dlg_item(d, IDCANCEL));
    });
    EXPECT_LE(dialog.width(), main.width());
    EXPECT_LE(dialog.height(), main.height());
    EXPECT_GE(dialog.left, 0);
    EXPECT_GE(dialog.top, 0);
    EXPECT_LE(dialog.right, screen_width());
    EXPECT_LE(dialog.bottom, screen_height());
    ASSERT_EQ(controls.size(), static_cast<size_t>(t->item_count));
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& [id, r] = controls[i];
        EXPECT_GT(r.width(), 0) << id;
        EXPECT_GE(r.left, client.left) << id;
        EXPECT_GE(r.top, client.top) << id;
        EXPECT_LE(r.right, client.right) << id;
        EXPECT_LE(r.bottom, client.bottom) << id;
        for (size_t j = 0; j < i; ++j) {
            const Rect& o = controls[j].second;
            const bool apart = r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
            EXPECT_TRUE(apart) << id << " (rows " << r.top << "-" << r.bottom << ") lies over " << controls[j].first
                               << " (rows " << o.top << "-" << o.bottom << ")";
        }
    }
}

// A Cancel pressed while the import runs stops it between two books: the books of the rows before
// are stored whole, and the report says from which line on nothing was imported.
TEST_F(ImportDialogTest, CancelKeepsAWholePrefixOfTheRows) {
    std::string rows = "Title,Author Last\r\n";
    for (int i = 1; i <= 3000; ++i) rows += numbered_title(i) + ",Writer\r\n";
    spill("many.csv", rows);
    std::string report;
    run_dialog(Import_Books, [&](Window* dialog) {
        read(dialog, "many.csv");
        // The Cancel arrives while the import runs: it is delivered at its first progress.
        post_message(dialog, WM_COMMAND, IDCANCEL, command_lparam(true, BN_CLICKED));
        test_click(get_dlg_item(dialog, IDC_IMPORT_RUN));
        report = item_text(dialog, IDC_IMPORT_REPORT);
        test_click(get_dlg_item(dialog, IDCANCEL));
    });
    EXPECT_EQ(report.substr(0, report.find("\r\n")), "Imported 1 books from many.csv.") << report;
    EXPECT_NE(report.find("Cancelled: the books of the rows before line 3 are stored whole; the 2999 rows from there "
                          "on were not imported."),
              std::string::npos)
        << report;
    EXPECT_EQ(books_in_catalogue(), 7);
    EXPECT_EQ(rf_find(&catalogue, KEY_TITLE, "Book 0001", 'S', RF_FIND_EQUAL), RF_OK);
}

// A column picked for a field changes the preview and the books stored; the problems of the rows are
// in the report, which Save Report writes to its file.
TEST_F(ImportDialogTest, TheMappingIsChangeableAndTheReportIsSaved) {
    spill("mine.csv", "Book,Writer,Shelf\r\ndune,herbert,attic\r\nemma,austen,,extra\r\n,nobody,cellar\r\n");
    std::string format, saved;
    std::vector<std::string> preview;
    run_dialog(Import_Books, [&](Window* dialog) {
        read(dialog, "mine.csv");
        format = item_text(dialog, IDC_IMPORT_FORMAT);
        test_pick(dialog, IDC_IMPORT_MAP_FIRST + 0, 1);   // Title from "Book"
        test_pick(dialog, IDC_IMPORT_MAP_FIRST + 1, 2);   // Author Last from "Writer"
        test_pick(dialog, IDC_IMPORT_MAP_FIRST + 6, 3);   // Location from "Shelf"
        preview = list_lines(dialog, IDC_IMPORT_PREVIEW);
        test_click(get_dlg_item(dialog, IDC_IMPORT_RUN));
        set_dlg_item_text(dialog, IDC_IMPORT_REPORT_NAME, "report.txt");
        test_click(get_dlg_item(dialog, IDC_IMPORT_SAVE));
        test_click(get_dlg_item(dialog, IDCANCEL));
    });
    // A header of no known program: its columns are offered until the title has one.
    EXPECT_EQ(format, "Format: columns of no known program (comma-separated, UTF-8; about 3 rows): choose the column "
                      "of each field.");
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0], "Title: dune | Author Last: herbert | Location: attic");
    EXPECT_EQ(preview[1], "Author Last: nobody | Location: cellar");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Import|The report was saved to report.txt."}));
    saved = slurp("report.txt");
    EXPECT_EQ(saved, Import_Last_Report());
    EXPECT_NE(saved.find("line 3: refused: 4 fields, the header has 3\r\n"
                         "line 4: refused: Title is empty; every book needs one\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("refused: 2."), std::string::npos) << saved;
    EXPECT_EQ(rf_find(&catalogue, KEY_TITLE, "Dune", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(books_in_catalogue(), 7) << "the six, and Dune again; the rows of Emma and of no title were refused";
}

TEST_F(ImportDialogTest, ExportWritesTheCatalogueInTheGridsOrder) {
    grid.column_field[0] = KEY_PAGES;   // as View By... leaves it
    const char* error = nullptr;
    ASSERT_EQ(Export_Catalogue("out.csv", EXPORT_CSV, KEY_PAGES, error), 6);
    const std::string csv = slurp("out.csv");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n", 80) + 2),
              "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\n"
              "Walden,Thoreau,Henry,Ticknor,Essay,0352,Shelf C,\r\n");
    EXPECT_EQ(Export_Catalogue("out.json", EXPORT_JSON, KEY_TITLE, error), 6);
    const std::string json = slurp("out.json");
    EXPECT_EQ(json.substr(0, json.find(", \"Author First")), "[\n  {\"Title\": \"Anna Karenina\", \"Author Last\": \"Tolstoy\"");
    EXPECT_EQ(Export_Catalogue("no/such/folder/out.tsv", EXPORT_TSV, KEY_TITLE, error), -1);
    EXPECT_STREQ(error, "the file cannot be made there");
    // Through the dialog: the name follows the format, the file is written, the box says so.
    grid.column_field[0] = KEY_TITLE;
    run_dialog(Export_Books, [](Window* dialog) {
        test_pick(dialog, IDC_EXPORT_FORMAT, EXPORT_TSV);
        EXPECT_EQ(item_text(dialog, IDC_EXPORT_NAME), "six.tsv");
        test_click(get_dlg_item(dialog, IDC_EXPORT_RUN));
    });
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Export|Exported 6 books to six.tsv."}));
    const std::string tsv = slurp("six.tsv");
    EXPECT_EQ(tsv.substr(0, tsv.find("\r\n", 80) + 2),
              "Title\tAuthor Last\tAuthor First\tPublisher\tSubject\tTotal Pages\tLocation\tComments\r\n"
              "Anna Karenina\tTolstoy\tLeo\tRusskiy\tNovel\t0864\tShelf B\t\r\n");
}

}  // namespace
