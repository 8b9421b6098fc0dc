// Icons, bitmaps and the place of the embedded resources.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <string>

#include "platform/win/embedded.h"
#include "platform/win/internal.h"

// Loads icons and bitmaps by name from under one process-wide root and hands them out as heap
// records, which the caller frees with the matching delete function. Each load builds its path
// through resource_file, so a new root affects later loads but not records already made. An empty
// name or an image that can't be read gives null, and the size functions report 0 x 0 for null.
struct Icon {
    QIcon icon;
    QPixmap pixmap;   // the 32 x 32 image that dialogs draw
};

struct Bitmap {
    QImage image;
};

namespace {

std::string& root() {
    static std::string r = ":";
    return r;
}

constexpr int ICON_SIZE = 32;

}  // namespace

void set_resource_root(const char* r) { root() = r && *r ? r : ":"; }

// With the default root, load_icon("APP") reads ":/icons/APP.ico"; the root itself needs no
// trailing slash.
QString resource_file(const char* folder, const QString& file) {
    return QString::fromStdString(root()) + "/" + QString::fromLatin1(folder) + "/" + file;
}

Icon* load_icon(const char* name) {
    if (!name || !*name) return nullptr;
    const QString path = resource_file("icons", QString::fromLatin1(name) + ".ico");
    if (!QFile::exists(path)) return nullptr;
    // An icon file holds several images; take the one drawn at 32 x 32, the largest when none is.
    QImageReader reader(path);
    QImage best;
    do {
        QImage image = reader.read();
        if (image.isNull()) break;
        // The first 32 x 32 image wins for good. Images 16, 48, 32 and 64 wide make `best` 16,
        // then 48, then 32, and the 64 is passed over.
        const bool best_fits = best.size() == QSize(ICON_SIZE, ICON_SIZE);
        if (image.size() == QSize(ICON_SIZE, ICON_SIZE)) {
            if (!best_fits) best = image;
        } else if (!best_fits && (best.isNull() || image.width() > best.width())) {
            best = image;
        }
    } while (reader.jumpToNextImage());
    if (best.isNull()) return nullptr;
    auto* icon = new Icon;
    icon->icon = QIcon(path);
    // Scaling keeps the proportions, so a 64 x 32 image becomes 32 x 16 and icon_size reports
    // that.
    icon->pixmap = QPixmap::fromImage(best.size() == QSize(ICON_SIZE, ICON_SIZE)
                                          ? best
                                          : best.scaled(ICON_SIZE, ICON_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

void delete_icon(Icon* icon) { delete icon; }

void icon_size(const Icon* icon, int* width, int* height) {
    if (width) *width = icon ? icon->pixmap.width() : 0;
    if (height) *height = icon ? icon->pixmap.height() : 0;
}

QIcon icon_to_qicon(const Icon* icon) { return icon ? icon->icon : QIcon(); }
// The icon must not be null, and the reference is good only until delete_icon.
const QPixmap& icon_pixmap(const Icon* icon) { return icon->pixmap; }

Bitmap* load_bitmap(const char* name) {
    if (!name || !*name) return nullptr;
    QImage image(resource_file("bitmaps", QString::fromLatin1(name) + ".bmp"));
    if (image.isNull()) return nullptr;
    auto* bitmap = new Bitmap;
    bitmap->image = image;
    return bitmap;
}

void delete_bitmap(Bitmap* bitmap) { delete bitmap; }

void bitmap_size(const Bitmap* bitmap, int* width, int* height) {
    if (width) *width = bitmap ? bitmap->image.width() : 0;
    if (height) *height = bitmap ? bitmap->image.height() : 0;
}

const QImage& bitmap_image(const Bitmap* bitmap) { return bitmap->image; }
