// What the grid's and the catalogue dialogs' tests share: the fixture books, the program started as
// a user starts it, and readers of what the grid drew.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "books/book_record.h"
#include "books/book_fixture.h"
#include "engine/rf.h"
#include "session/catalogue_file.h"
#include "features/catalogue_open.h"
#include "session/grid.h"
#include "shell/frame_fixture.h"

// Six books, added out of order; by title: Anna, Dune, Emma, Ivanhoe, Middlemarch, Walden.
inline const std::vector<TestBook>& six_books() {
    static const std::vector<TestBook> books = {
        {"Emma", "Austen", "Jane", "Murray", "Novel", "0474", "Shelf A"},
        {"Walden", "Thoreau", "Henry", "Ticknor", "Essay", "0352", "Shelf C"},
        {"Anna Karenina", "Tolstoy", "Leo", "Russkiy", "Novel", "0864", "Shelf B"},
        {"Middlemarch", "Eliot", "George", "Blackwood", "Novel", "0880", "Shelf B"},
        {"Dune", "Herbert", "Frank", "Chilton", "Science Fiction", "0412", "Shelf D"},
        {"Ivanhoe", "Scott", "Walter", "Constable", "Romance", "0552", "Shelf A"},
    };
    return books;
}

// `count` books "Book 0001" .. in title order, with page counts running the other way.
inline void make_numbered_catalogue(const char* name, int count) {
    std::vector<TestBook> books;
    for (int i = 1; i <= count; ++i) {
        char pages[16];
        std::snprintf(pages, sizeof pages, "%04d", count + 1 - i);
        books.push_back({numbered_title(i), "Author", "First", "Pub", "Subject", pages, "Here"});
    }
    make_catalogue(name, books);
}

// The program started as WinMain does, with the grid's state as at start-up and no catalogue open.
class GridTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NE(::getcwd(home, sizeof home), nullptr);
        // Each test keeps its catalogues in a folder of its own: ctest runs tests side by side.
        std::snprintf(scratch, sizeof scratch, "%s/gridtest-XXXXXX", home);
        ASSERT_NE(::mkdtemp(scratch), nullptr);
        ASSERT_EQ(::chdir(scratch), 0);
        reset_quit();
        rf_close(&catalogue);
        Forget_Catalogue();
        Open_Reset_Filters();
        grid_window = nullptr;
        grid.metrics = TextMetrics{};
        msgbox_set_auto_answer(true);
        window = start_past_about();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(controls_bar, nullptr);
        set_active_window(window);
        paint();
    }
    void TearDown() override {
        FrameTest::TearDown();
        rf_close(&catalogue);
        Forget_Catalogue();
        reset_quit();
        if (::chdir(home) != 0) ADD_FAILURE() << "cannot return to " << home;
        std::filesystem::remove_all(scratch);
    }

    // Opens `name` the way the Open dialog's Load does.
    void open(const char* name) { ASSERT_TRUE(Open_Catalogue_Named(window, name)) << name; paint(); }
    // Makes "six.db" of the six books and opens it.
    void open_six() {
        make_catalogue("six.db", six_books());
        open("six.db");
    }

    // Paints the grid now and returns what it drew.
    std::vector<DrawOp> paint() {
        draw_recording_start();
        Refresh_Grid();
        invalidate_rect(controls_bar, nullptr, true);
        update_window(controls_bar);
        process_pending_messages();
        return draw_recording_stop();
    }

    // The text drawn in the first row of the grid's first column, as last painted.
    std::string first_row() {
        const std::vector<DrawOp> ops = paint();
        for (const DrawOp& op : ops) {
            if (op.kind == DrawOp::Text && op.x1 == column_x(0) && op.y1 == row_y(0)) return op.text;
        }
        return "";
    }
    std::vector<std::string> column_texts(const std::vector<DrawOp>& ops, int x) {
        std::vector<std::string> texts;
        for (const DrawOp& op : ops) {
            if (op.kind == DrawOp::Text && op.x1 == x && op.y1 >= row_y(0)) texts.push_back(op.text);
        }
        return texts;
    }

    // Runs a dialog launcher owned by the main window with `act` done to the dialog once it shows.
    intptr_t run_dialog(intptr_t (*launcher)(Window*), std::function<void(Window*)> act) {
        when_modal([act](Window* dialog) {
            if (dialog != nullptr) act(dialog);
        });
        return launcher(window);
    }
    // The message boxes shown since the last call, as "caption|text".
    std::vector<std::string> boxes() {
        std::vector<std::string> shown;
        for (const ShownMessageBox& box : msgbox_history()) shown.push_back(box.caption + "|" + box.text);
        msgbox_clear();
        return shown;
    }
    // Steps through the open catalogue's titles: how many books the engine gives back.
    int32_t books_in_catalogue() {
        int32_t n = 0;
        for (int16_t s = rf_step(&catalogue, KEY_TITLE, RF_FIRST); s == RF_OK; s = rf_step(&catalogue, KEY_TITLE, RF_NEXT)) ++n;
        return n;
    }

    int H() const { return grid.metrics.height; }
    int L() const { return grid.metrics.external_leading; }
    int R() const { return H() + 2 * L() + 2; }
    int row_y(int i) const { return H() + 2 * L() + 34 + i * R(); }
    // Text x of column position `j` counted from the left column shown.
    int column_x(int j) const {
        int x = L() + 1;
        for (int i = grid.left_column; i < grid.left_column + j; ++i) {
            x += grid.column_width[i] * grid.metrics.ave_char_width + 2 * L() + 1;
        }
        return x;
    }

    char home[PATH_MAX];
    char scratch[PATH_MAX + 32];
    Window* window = nullptr;
};

inline bool has_text(const std::vector<DrawOp>& ops, const std::string& text, int x, int y, Color color) {
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Text && op.text == text && op.x1 == x && op.y1 == y && op.color == color) return true;
    }
    return false;
}

inline int count_lines(const std::vector<DrawOp>& ops, int x1, int y1, int x2, int y2, Color color, int width) {
    int n = 0;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Line && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2 && op.color == color &&
            op.pen_width == width) {
            ++n;
        }
    }
    return n;
}

inline int count_lines_in(const std::vector<DrawOp>& ops, Color color) {
    int n = 0;
    for (const DrawOp& op : ops) n += op.kind == DrawOp::Line && op.color == color;
    return n;
}
