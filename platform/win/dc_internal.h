// Inside the platform layer: what a DeviceContext is. A DC draws through one QPainter on an image
// (a window's backing store or a recording surface), a widget (a picture control) or a printer.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include <memory>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/testing.h"

class QPrinter;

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
    std::unique_ptr<QPrinter> printer;
    bool doc_started = false;
    bool page_pending = false;     // the last page was ended; the next drawing begins a new one
    bool failed = false;
    int job = -1;                  // this DC's entry in printed_jobs() while a document runs
};

// The printer DCs' log of jobs (testing.h): what each page of a running document received.
void printer_note_op(DeviceContext* dc, const DrawOp& op);

// Makes sure the painter is ready to draw (a printer's next page is begun lazily).
bool dc_ready(DeviceContext* dc);
const QFont& dc_font(const DeviceContext* dc);

struct Font {
    QFont qfont;
    LogFont description;
};
