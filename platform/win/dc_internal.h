// Inside the platform layer: what a DeviceContext is. A DC draws through one QPainter on an image
// (a window's backing store or a recording surface), a widget (a picture control) or a printer.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/print_ask.h"
#include "platform/win/print_spooler.h"
#include "platform/win/testing.h"

class QPdfWriter;

struct DeviceContext {
    enum Target { Image, Widget, Printer } target = Image;
    QPainter painter;
    QImage* image = nullptr;               // Image: the surface drawn on
    std::unique_ptr<QImage> own_image;     // recording DCs own theirs
    Window* window = nullptr;              // a window's DC: repainted on release
    bool recording_dc = false;

    Pen pen = BLACK_PEN;
    Color text_color = 0;
    Color bk_color = 0xFFFFFF;
    BackgroundMode bk_mode = OPAQUE;
    MapMode map_mode = MM_TEXT;
    QPoint position;
    Font* font = nullptr;
    QFont default_font;
    bool can_copy_bitmaps = true;
    std::vector<DrawOp> ops;

    // Printer DCs.
    std::shared_ptr<QPdfWriter> printer;   // every document is a PDF file (print_dialog.cpp)
    std::string output_file;                // that file
    bool doc_started = false;
    bool page_pending = false;     // the last page was ended; the next drawing begins a new one
    bool failed = false;
    int job = -1;                  // this DC's entry in printed_jobs() while a document runs
    std::string queue;             // the print queue printed to; empty for a PDF file
    // A queue's document is drawn into this PDF file and handed to the print system at its end,
    // off the window's thread; spool_handed once it has been (whoever removes the file then).
    std::string spool_file;
    std::string doc_name;
    int queue_copies = 1;
    bool spool_handed = false;
    // What the print system says of the queue (whether it takes jobs, its paper): one question,
    // asked when the DC is made (or by the print dialog before), that the paper and the start of
    // the document both wait for, within one bound in all. Once it has gone unanswered the print
    // system is taken as not answering, and nothing more is asked of it for this DC.
    std::shared_ptr<const PrintQuestion<QueueFacts>> queue_facts;
    bool print_system_silent = false;
    // Copies the DC makes itself (a PDF file): every page's drawing, to be played again at the end.
    int copies = 1;
    std::vector<std::vector<std::function<void(QPainter&)>>> played_pages;
    std::vector<std::function<void(QPainter&)>> playing_page;
};

// A printer DC of the set-up chosen in the print dialog; `facts`, when given, is the question about
// the chosen queue the dialog already asked and had no answer to yet.
DeviceContext* make_printer_dc(const PrintChoice& choice,
                               std::shared_ptr<const PrintQuestion<QueueFacts>> facts = nullptr);
// Paints `draw` on the DC now, and keeps it when the DC prints its copies itself.
void dc_paint(DeviceContext* dc, std::function<void(QPainter&)> draw);

// The printer DCs' log of jobs (testing.h): what each page of a running document received.
void printer_note_op(DeviceContext* dc, const DrawOp& op);

// Makes sure the painter is ready to draw (a printer's next page is begun lazily).
bool dc_ready(DeviceContext* dc);
const QFont& dc_font(const DeviceContext* dc);

struct Font {
    QFont qfont;
    LogFont description;
};
