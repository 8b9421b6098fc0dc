// The common dialogs, printing, the directory listing, the previous instance, sound, help and the
// cursor.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"
#include "shelflog_version.h"

namespace {

// Runs the layer's services through their public calls, with the user's part either queued
// beforehand or played by a timer while a dialog is open, and checks the return values, the files
// written and the recorded history. The printing tests get a DC from print_dialog, take it through
// start_doc, drawing, new_frame, end_doc and delete_dc in that order, and then read the finished
// PDF back. Some tests change state of the whole process, such as the working directory, the
// resource root or the override cursor, so the order of steps inside a test matters.
class ServicesTest : public LayerTest {};

// Counts the pages of a PDF file as its page objects.
int pdf_pages(const QString& path) {
    // Searches the raw bytes, so it relies on page objects being stored uncompressed and spelled
    // with one blank. A file that cannot be opened gives -1, which no expected count equals.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    int pages = 0;
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1)) {
        // The search text is also the start of "/Type /Pages", the page tree's node, so the twelve
        // characters at each hit are compared to leave those out.
        if (data.mid(at, 12) != "/Type /Pages") ++pages;
    }
    return pages;
}

TEST_F(ServicesTest, PickersTakeTheScriptedAnswersAndLeaveThingsAloneOnCancel) {
    Color custom[16] = {};
    ChooseColor color{rgb(1, 2, 3), custom, CC_RGBINIT | CC_PREVENTFULLOPEN};
    // Answers are used up in the order queued. The cancelled one carries green on purpose: if a
    // cancel wrote its colour back, color.color would no longer be red.
    color_queue_answer(true, rgb(255, 0, 0));
    color_queue_answer(false, rgb(0, 255, 0));
    EXPECT_TRUE(choose_color(nullptr, color));
    EXPECT_EQ(color.color, rgb(255, 0, 0));
    EXPECT_FALSE(choose_color(nullptr, color));
    EXPECT_EQ(color.color, rgb(255, 0, 0));
    EXPECT_FALSE(choose_color(nullptr, color));   // nothing queued: auto-cancel

    LogFont chosen{};
    chosen.height = -16;
    std::strcpy(chosen.face_name, "DejaVu Serif");
    LogFont grid{};
    // The size limits 7 and 72 are in points, while the size that comes back is in tenths of a
    // point: the queued 120 is a 12 point font.
    ChooseFont font{&grid, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE, 0, 0, 0, 7, 72};
    font_queue_answer(true, chosen, 120);
    EXPECT_TRUE(choose_font(nullptr, font));
    EXPECT_STREQ(grid.face_name, "DejaVu Serif");
    EXPECT_EQ(font.point_size, 120);
    EXPECT_EQ(font.font_type, SCREEN_FONTTYPE);

    const auto& calls = common_dialog_history();
    // Three colour calls, the automatic cancel among them, and one font call. This has to be an
    // ASSERT, since the lines below index up to calls[3].
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, CommonDialogCall::Color);
    EXPECT_EQ(calls[0].flags, static_cast<uint32_t>(CC_RGBINIT | CC_PREVENTFULLOPEN));
    EXPECT_TRUE(calls[0].confirmed);
    EXPECT_FALSE(calls[1].confirmed);
    EXPECT_EQ(calls[3].kind, CommonDialogCall::Font);
    // The three flags passed in, by their Win32 values: 0x2000 for CF_LIMITSIZE, 0x40 for
    // CF_INITTOLOGFONTSTRUCT and 0x1 for CF_SCREENFONTS.
    EXPECT_EQ(calls[3].flags, 0x2041u);
}

TEST_F(ServicesTest, APrintedJobHasOnePagePerFrameAndNoEmptyPageAtTheEnd) {
    QTemporaryDir dir;
    struct Case {
        int frames;       // pages drawn, each ended with new_frame
        int expected;
    };
    for (const Case& c : {Case{1, 1}, Case{3, 3}}) {
        // The frame count is part of the name, so each case writes a file of its own and cannot be
        // counted from the other's pages.
        const QString path = dir.filePath(QStringLiteral("report%1.pdf").arg(c.frames));
        print_queue_answer(true, path.toLocal8Bit().constData());
        PrintDialogRequest request{PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION, nullptr};
        ASSERT_TRUE(print_dialog(nullptr, request));
        DeviceContext* dc = request.printer_dc;
        ASSERT_NE(dc, nullptr);
        EXPECT_GT(start_doc(dc, "SHELFLog Report"), 0);
        // The metrics are read after start_doc because that is where the default font is fitted to
        // a fixed pitch and set on the painter.
        TextMetrics tm{};
        get_text_metrics(dc, &tm);
        EXPECT_GT(tm.height, 20);   // device pixels of a printer, not of the screen
        EXPECT_GT(get_device_caps(dc, VERTRES), 1000);
        // The default printer font is fixed-pitch, so that blank-padded columns line up.
        EXPECT_EQ(get_text_extent(dc, "iiii", -1), get_text_extent(dc, "MMMM", -1));
        // ...and each character advances by exactly the average width the reports lay cells out in.
        EXPECT_EQ(get_text_extent(dc, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", -1), 40 * tm.ave_char_width);
        for (int page = 0; page < c.frames; ++page) {
            text_out(dc, 0, 0, "Title", -1);
            // new_frame only marks the next page as pending, and the following drawing begins it.
            // After the last frame nothing is drawn, so three frames give three pages and not
            // four.
            EXPECT_GT(new_frame(dc), 0);
        }
        // end_doc has to come before delete_dc: a document still open when its DC is deleted is
        // abandoned and its output file removed, and the page count would then be -1.
        EXPECT_GT(end_doc(dc), 0);
        delete_dc(dc);
        EXPECT_EQ(pdf_pages(path), c.expected) << c.frames;
    }
    PrintDialogRequest cancelled{PD_RETURNDC, nullptr};
    EXPECT_FALSE(print_dialog(nullptr, cancelled));   // nothing queued: auto-cancel
    EXPECT_EQ(cancelled.printer_dc, nullptr);
}

QString run_tool(const QString& command) {
    QProcess process;
    // The command is split at blanks, so a path put into it must contain none unless it is quoted.
    // Neither the exit code nor a timeout is reported: a tool that is missing gives an empty
    // string, and the caller's check on the text fails.
    process.startCommand(command);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Prints `pages` pages, each with "Page N" at its top-left corner and "end N" at its bottom-right.
void print_marked_pages(DeviceContext* dc, int pages) {
    // The DC is used up here: it is deleted after the last page, so a caller must not touch it
    // again. The ASSERT leaves only this helper, not the calling test, and needs the helper to
    // return void.
    ASSERT_GT(start_doc(dc, "marks"), 0);
    TextMetrics tm{};
    get_text_metrics(dc, &tm);
    for (int page = 1; page <= pages; ++page) {
        const std::string top = "Page " + std::to_string(page), end = "end " + std::to_string(page);
        text_out(dc, 0, 0, top.c_str(), -1);
        // Subtracting the text's own width and height puts the mark's far corner on the page's
        // last pixels, which lets the margin check measure the right and bottom edges.
        text_out(dc, get_device_caps(dc, HORZRES) - get_text_extent(dc, end.c_str(), -1),
                 get_device_caps(dc, VERTRES) - tm.height, end.c_str(), -1);
        EXPECT_GT(new_frame(dc), 0);
    }
    EXPECT_GT(end_doc(dc), 0);
    delete_dc(dc);
}

// Print to File makes the copies asked for, on the paper and in the orientation chosen, and every
// page keeps 12 mm free on each side.
TEST_F(ServicesTest, PrintToFileFollowsCopiesPaperAndOrientationInsideTwelveMillimetreMargins) {
    QTemporaryDir dir;
    struct Case {
        PaperChoice paper;
        bool landscape;
        int copies;
        const char* size;        // as pdfinfo reports the page
        double width, height;    // of the paper, in mm
    };
    // The landscape case gives its width and height already turned: Letter on its side is 279.4 by
    // 215.9 mm, which is 11 by 8.5 inches or 792 by 612 points.
    const Case cases[] = {
        {PAPER_A4, false, 1, "595 x 842 pts (A4)", 210, 297},
        {PAPER_LETTER, true, 3, "792 x 612 pts (letter)", 279.4, 215.9},
    };
    constexpr int pages = 2;
    for (const Case& c : cases) {
        // Names the paper in every failure message of this round, including those raised inside
        // print_marked_pages.
        SCOPED_TRACE(c.size);
        PrintChoice choice;
        choice.file = dir.filePath(QStringLiteral("copies%1.pdf").arg(c.copies)).toStdString();
        choice.paper = c.paper;
        choice.landscape = c.landscape;
        choice.copies = c.copies;
        print_queue_choice(true, choice);
        PrintDialogRequest request{PD_RETURNDC, nullptr};
        ASSERT_TRUE(print_dialog(nullptr, request));
        DeviceContext* dc = request.printer_dc;
        ASSERT_NE(dc, nullptr);
        // The printable part of the page at 300 dots an inch.
        EXPECT_NEAR(get_device_caps(dc, HORZRES), (c.width - 24) / 25.4 * 300, 2);
        EXPECT_NEAR(get_device_caps(dc, VERTRES), (c.height - 24) / 25.4 * 300, 2);
        print_marked_pages(dc, pages);

        const QString pdf = QString::fromStdString(choice.file);
        const QString info = run_tool(QStringLiteral("pdfinfo ") + pdf);
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << info.toStdString();
        // Copies are real pages of the file, since end_doc plays the recorded pages again for each
        // further copy: 2 pages in 3 copies make 6.
        EXPECT_EQ(pdf_pages(pdf), pages * c.copies);
        for (int n = 1; n <= pages * c.copies; ++n) {
            // With two pages the file must run 1, 2, 1, 2, 1, 2, so n = 4 expects page 2 and n = 5
            // expects page 1. Copies grouped page by page (1, 1, 1, 2, 2, 2) would fail.
            const int page = (n - 1) % pages + 1;   // the copies come one after the other
            // The same number as first and last page limits the text to that one page, and the
            // final dash sends it to standard output, where run_tool reads it.
            const QString text = run_tool(QStringLiteral("pdftotext -f %1 -l %1 %2 -").arg(n).arg(pdf));
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page)) && text.contains(QStringLiteral("end %1").arg(page)))
                << n << ": " << text.toStdString();
        }
        // The marks' corners, in points: 12 mm = 34.02 pt from each edge.
        const QString boxes = run_tool(QStringLiteral("pdftotext -f 1 -l 1 -bbox %1 -").arg(pdf));
        const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\""));
        // The loop grows one box around all words of the page. The start values lie outside any
        // page, so if no word matches, left stays at 1e9 and right at 0 and the checks below fail.
        double left = 1e9, top = 1e9, right = 0, bottom = 0;
        for (auto m = word.globalMatch(boxes); m.hasNext();) {
            const QRegularExpressionMatch w = m.next();
            left = std::min(left, w.captured(1).toDouble());
            top = std::min(top, w.captured(2).toDouble());
            right = std::max(right, w.captured(3).toDouble());
            bottom = std::max(bottom, w.captured(4).toDouble());
        }
        // Points per millimetre, about 2.835. On A4 the right edge is expected at 198 mm, about
        // 561 points, and the bottom at 285 mm, about 808.
        const double mm = 72 / 25.4;
        EXPECT_NEAR(left, 12 * mm, 1.5);
        EXPECT_NEAR(top, 12 * mm, 1.5);
        EXPECT_NEAR(right, (c.width - 12) * mm, 1.5);
        EXPECT_NEAR(bottom, (c.height - 12) * mm, 3);
    }
}

// The dialog itself, as a user sees it: the queues and "Print to File (PDF)", one copy, the paper
// of the region (or of the default queue); what is picked there is what the DC prints on.
TEST_F(ServicesTest, ThePrintDialogHandsOutWhatTheUserPicked) {
    QTemporaryDir dir;
    // Without this, a dialog with no queued answer would be cancelled without being shown, and the
    // timer would have nothing to read or pick in.
    common_dialogs_set_auto_cancel(false);
    PrintChoice shown;
    std::vector<std::string> printers;
    PrintChoice picked;
    picked.file = dir.filePath(QStringLiteral("picked.pdf")).toStdString();
    picked.copies = 2;
    picked.paper = PAPER_LETTER;
    picked.landscape = true;
    // print_dialog does not return until the dialog is answered, so the answer has to come from a
    // timer that fires in the dialog's event loop. It must therefore be started before the call.
    const auto when_shown = [&](bool confirm) {
        auto* poll = new QTimer;
        // poll and confirm are captured by value because both are gone when when_shown returns,
        // while the timer fires later. The other captures belong to the test and outlive the
        // dialog.
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, confirm] {
            if (!print_dialog_shown(&shown, &printers)) return;
            // Stopped before the pick so that no further tick can answer a second time. The timer
            // is in the middle of its own signal here, hence deleteLater instead of delete.
            poll->stop();
            poll->deleteLater();
            print_dialog_pick(picked, confirm);
        });
        poll->start(10);
    };
    when_shown(true);
    PrintDialogRequest request{PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION, nullptr};
    ASSERT_TRUE(print_dialog(nullptr, request));
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), "Print to File (PDF)");
    EXPECT_EQ(shown.copies, 1);
    EXPECT_FALSE(shown.landscape);
    // Only the file entry is listed, so there is no queue whose paper could be the default, and
    // the paper has to follow the system's region.
    if (printers.size() == 1) {
        EXPECT_EQ(shown.paper, QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? PAPER_LETTER : PAPER_A4);
    }
    ASSERT_NE(request.printer_dc, nullptr);
    EXPECT_GT(get_device_caps(request.printer_dc, HORZRES), get_device_caps(request.printer_dc, VERTRES));
    print_marked_pages(request.printer_dc, 1);
    const QString pdf = QString::fromStdString(picked.file);
    EXPECT_TRUE(run_tool(QStringLiteral("pdfinfo ") + pdf).contains(QStringLiteral("792 x 612 pts (letter)")));
    // One page drawn and two copies picked.
    EXPECT_EQ(pdf_pages(pdf), 2);

    when_shown(false);
    PrintDialogRequest cancelled{PD_RETURNDC, nullptr};
    EXPECT_FALSE(print_dialog(nullptr, cancelled));
    EXPECT_EQ(cancelled.printer_dc, nullptr);
    ASSERT_EQ(common_dialog_history().size(), 2u);
    EXPECT_TRUE(common_dialog_history()[0].confirmed);
    EXPECT_FALSE(common_dialog_history()[1].confirmed);
}

intptr_t List_Proc(Window*, uint32_t message, uintptr_t, intptr_t) { return message == WM_INITDIALOG ? 1 : 0; }

TEST_F(ServicesTest, DirectoryListingShowsMatchingFilesAndDirectoriesInBrackets) {
    QTemporaryDir root;
    QDir d(root.path());
    ASSERT_TRUE(d.mkpath("books & more/old"));
    // The names test several rules at once: a.db and B.DB differ in case, noext has no dot, and
    // the directory name holds a blank and an ampersand that must reach item 10013 unchanged.
    for (const char* name : {"books & more/a.db", "books & more/B.DB", "books & more/notes.txt", "books & more/noext"}) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // dlg_dir_list changes the working directory of the whole process, so the old one is kept and
    // put back at the end, before the temporary tree is removed.
    const std::string saved = QDir::currentPath().toStdString();
    static constexpr DialogItem items[] = {
        {10011, ControlKind::ListBox, "", 5, 44, 74, 81, CTL_SORTED | CTL_NOTIFY},
        {10013, ControlKind::Text, "", 39, 31, 79, 11, 0},
    };
    static constexpr DialogTemplate open = {"OPENTEST", "Open DataBase", "", 0, 0, 0, 128, 128, DLG_CAPTION, items, 2};
    Window* dlg = create_dialog_indirect(open, nullptr, List_Proc);
    ASSERT_NE(dlg, nullptr);

    struct Case {
        const char* spec;
        std::vector<std::string> lines;
    };
    const std::string books = d.filePath("books & more").toStdString();
    const Case cases[] = {
        {"*.db", {"[..]", "[old]", "a.db", "B.DB"}},
        {"*.*", {"[..]", "[old]", "a.db", "B.DB", "noext", "notes.txt"}},
        {"old/*.db", {"[..]"}},
        {"../n*", {"[..]", "[old]", "noext", "notes.txt"}},
    };
    ASSERT_EQ(::chdir(books.c_str()), 0);
    for (const Case& c : cases) {
        char spec[128];
        std::strcpy(spec, c.spec);
        ASSERT_TRUE(dlg_dir_list(dlg, spec, sizeof spec, 10011, 10013)) << c.spec;
        std::vector<std::string> lines;
        char line[128];
        for (int i = 0; i < list_get_count(dlg, 10011); ++i) {
            list_get_text(dlg, 10011, i, line, sizeof line);
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.spec;
        EXPECT_EQ(std::strchr(spec, '/'), nullptr) << c.spec;   // only the file part is kept
    }
    char shown[512];
    get_dlg_item_text(dlg, 10013, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), QDir::currentPath().toStdString());

    // A directory that does not exist makes the call fail and leaves the list as it was: the
    // selections below still read the lines of the "../n*" case.
    char spec[128] = "no/such/dir/*.db";
    EXPECT_FALSE(dlg_dir_list(dlg, spec, sizeof spec, 10011, 10013));

    char picked[128];
    list_set_cur_sel(dlg, 10011, 0);
    // The result tells directory from file, not success from failure. "[..]" gives true and the
    // name without brackets and with a slash, ready to have a pattern added; the file at index 2
    // gives false and its plain name.
    EXPECT_TRUE(dlg_dir_select(dlg, picked, sizeof picked, 10011));
    EXPECT_STREQ(picked, "../");
    list_set_cur_sel(dlg, 10011, 2);
    EXPECT_FALSE(dlg_dir_select(dlg, picked, sizeof picked, 10011));
    EXPECT_STREQ(picked, "noext");
    destroy_window(dlg);
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST_F(ServicesTest, OnlyTheFirstHolderGetsTheInstanceLock) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shelflog.lock").toStdString();
    EXPECT_TRUE(take_instance_lock(path.c_str()));
    // The lock outlives the call that took it, so even the same process is refused a second time.
    EXPECT_FALSE(take_instance_lock(path.c_str()));
    EXPECT_EQ(previous_instance(), previous_instance());
}

// A dock ties the windows to the launcher through their class (the program's name, the desktop
// entry's StartupWMClass) and, under Wayland, the desktop file name the program gives.
TEST_F(ServicesTest, TheWindowsNameTheProgramAndItsDesktopEntry) {
    EXPECT_EQ(QApplication::applicationName().toStdString(), SHELFLOG_NAME);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), SHELFLOG_APP_ID);
}

TEST_F(ServicesTest, SoundsAreNotedAndAMissingOneBeeps) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("sounds"));
    // An empty file will do here: the test is about whether the sound is found, not whether it can
    // be played.
    QFile wav(root.filePath("sounds/chime.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.close();
    set_resource_root(root.path().toLocal8Bit().constData());
    play_sound_async("chime.wav");
    EXPECT_EQ(beep_count(), 0);
    play_sound_async("vorante.wav");
    EXPECT_EQ(beep_count(), 1);
    // The missing sound is in the record too, so the list shows what was asked for and only
    // beep_count tells that one was not found.
    EXPECT_EQ(sounds_started(), (std::vector<std::string>{"chime.wav", "vorante.wav"}));
}

// The program's own sound really plays (without an audio device it warns and stays silent), and
// the call returns at once.
TEST_F(ServicesTest, TheProgramsSoundPlaysWithoutWaiting) {
    // The sound is looked up among the Qt resources linked into the running program, and a test
    // program built without them has nothing to play.
    if (!QFile::exists(QStringLiteral(":/sounds/vorante.wav"))) GTEST_SKIP() << "no program resources";
    sound_set_muted(false);
    play_sound_async("vorante.wav");
    play_sound_async("vorante.wav");   // the second start replaces the first
    process_pending_messages();
    stop_sound();
    EXPECT_EQ(beep_count(), 0);
    EXPECT_EQ(sounds_started().size(), 2u);
    // Loading may still be going on after the calls have returned, so it is waited for here, for
    // at most 30 seconds.
    EXPECT_TRUE(wait_sound_loaded(30000));
}

TEST_F(ServicesTest, HelpCommandsOpenTheirPagesAndQuitClosesTheWindow) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("help"));
    for (const char* page : {HELP_PAGE_CONTENTS, HELP_PAGE_KEYWORDS, HELP_PAGE_HOW_TO_USE}) {
        QFile f(root.filePath(QStringLiteral("help/") + page));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>");
        f.write(page);
        f.write("</h1></body></html>");
    }
    set_resource_root(root.path().toLocal8Bit().constData());
    struct Case {
        HelpCommand command;
        const char* page;
    };
    // The window is not closed between the commands, so each one must also replace the page the
    // previous one left.
    for (const Case& c : {Case{HELP_CONTENTS, HELP_PAGE_CONTENTS}, Case{HELP_PARTIALKEY, HELP_PAGE_KEYWORDS},
                          Case{HELP_HELPONHELP, HELP_PAGE_HOW_TO_USE}}) {
        EXPECT_TRUE(win_help(nullptr, "shelflog.hlp", c.command, ""));
        EXPECT_EQ(help_window_page(), c.page);
        EXPECT_TRUE(help_window_visible());
    }
    EXPECT_TRUE(win_help(nullptr, "shelflog.hlp", HELP_QUIT, nullptr));
    EXPECT_FALSE(help_window_visible());
    EXPECT_EQ(help_window_page(), "");

    set_resource_root("/nonexistent");
    EXPECT_FALSE(win_help(nullptr, "shelflog.hlp", HELP_CONTENTS, nullptr));
    EXPECT_TRUE(help_window_visible());   // it says the page is missing
    // The failed call still left a window open with its message, so it is closed here and does not
    // stay behind after the test.
    win_help(nullptr, "shelflog.hlp", HELP_QUIT, nullptr);
}

TEST_F(ServicesTest, TheWaitCursorIsPutBackByTheCursorItReplaced) {
    const Cursor before = set_cursor(CURSOR_WAIT);
    EXPECT_EQ(before, CURSOR_ARROW);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. If this call pushed a second one, the single
    // set_cursor(before) below would remove only one and the wait cursor would remain.
    EXPECT_EQ(set_cursor(CURSOR_WAIT), CURSOR_WAIT);   // no second override to undo
    set_cursor(before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(current_cursor(), CURSOR_ARROW);
}

}  // namespace

namespace {

// Alt with a letter reaches one control of the print dialog: no two of its labels and buttons share
// a mnemonic.
TEST_F(ServicesTest, ThePrintDialogsMnemonicsAreDistinct) {
    common_dialogs_set_auto_cancel(false);
    std::vector<QChar> letters;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        QWidget* dialog = QApplication::activeModalWidget();
        // print_dialog_shown accepts null for both results when only the dialog's presence
        // matters.
        if (dialog == nullptr || !print_dialog_shown(nullptr, nullptr)) return;
        poll->stop();
        poll->deleteLater();
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
        for (const QString& text : texts) {
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            // Lower case, because Alt does not tell "P" from "p". The length check skips an
            // ampersand at the very end, which has no letter after it.
            if (at >= 0 && at + 1 < text.size()) letters.push_back(text.at(at + 1).toLower());
        }
        // Cancelling lets print_dialog return, and by then the letters have been collected.
        print_dialog_pick(PrintChoice{}, false);
    });
    poll->start(10);
    PrintDialogRequest request{PD_RETURNDC, nullptr};
    EXPECT_FALSE(print_dialog(nullptr, request));
    // Without a minimum, a dialog in which no mnemonic was found would pass, since an empty list
    // has no duplicates.
    ASSERT_GE(letters.size(), 6u);   // Printer, File, Browse, Copies, Paper, Orientation, Print
    // Sorting brings equal letters side by side, where adjacent_find sees them. It works on a copy
    // so that the failure message shows the letters in the order they were found.
    std::vector<QChar> sorted = letters;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << QString(letters.data(), static_cast<qsizetype>(letters.size())).toStdString();
}

}  // namespace
