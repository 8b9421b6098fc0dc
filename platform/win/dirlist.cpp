// Directory listing for the file dialogs: matching files, then "[..]" and "[name]" directories.
#include <QDir>
#include <QFileInfo>

#include <string>
#include <unistd.h>

#include "platform/win/dialog.h"
#include "platform/win/internal.h"

namespace {

// "*.*" means every file, with or without an extension, as users of such filters expect.
QStringList name_filters(const QString& pattern) {
    if (pattern.isEmpty() || pattern == QStringLiteral("*.*")) return {QStringLiteral("*")};
    return {pattern};
}

}  // namespace

bool dlg_dir_list(Window* dlg, char* spec, int size, int list_id, int path_id) {
    if (!spec || size <= 0) return false;
    const std::string full = spec;
    const size_t slash = full.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
    if (!dir.empty()) {
        const QString target = from_1252(dir.c_str());
        // A failure here returns before spec or the list box is touched.
        if (!QFileInfo(target).isDir() || ::chdir(QFile::encodeName(target).constData()) != 0) return false;
    }
    if (pattern.empty()) pattern = "*";
    // size limits what spec receives; the listing below filters with the full pattern.
    copy_out(pattern, spec, size);

    if (list_id && get_dlg_item(dlg, list_id)) {
        list_reset_content(dlg, list_id);
        const QDir here = QDir::current();
        const QFileInfoList files = here.entryInfoList(name_filters(from_1252(pattern.c_str())),
                                                       QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& f : files) list_add_string(dlg, list_id, to_1252(f.fileName()).c_str());
        if (!here.isRoot()) list_add_string(dlg, list_id, "[..]");
        const QFileInfoList dirs = here.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& d : dirs) list_add_string(dlg, list_id, ("[" + to_1252(d.fileName()) + "]").c_str());
    }
    if (path_id) set_dlg_item_text(dlg, path_id, to_1252(QDir::currentPath()).c_str());
    return true;
}

// True means a directory was chosen: "[src]" becomes "src/", a form dlg_dir_list accepts as its
// next spec, and "[..]" becomes "../". False covers both a file name and no selection; with no
// selection an empty string is copied out.
bool dlg_dir_select(Window* dlg, char* buffer, int size, int list_id) {
    const int index = list_get_cur_sel(dlg, list_id);
    if (index < 0) {
        copy_out("", buffer, size);
        return false;
    }
    char line[512];
    list_get_text(dlg, list_id, index, line, sizeof line);
    const std::string text = line;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        copy_out(text.substr(1, text.size() - 2) + "/", buffer, size);
        return true;
    }
    copy_out(text, buffer, size);
    return false;
}
