// The help window: the program's HTML help pages in a browser window of their own.
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "platform/win/help.h"
#include "platform/win/internal.h"

namespace {

// Shows one help page at a time in a single browser window, made when first needed and reused
// while it is open. win_help chooses the page by command, opens the window and loads the page, or
// a notice if its file is missing. The state is one static record, whose guarded pointers turn
// null when the window is deleted.
constexpr int HELP_WIDTH = 560;
constexpr int HELP_HEIGHT = 480;

struct HelpState {
    QPointer<QWidget> window;
    QPointer<QTextBrowser> browser;
    std::string page;
};
HelpState& help() {
    static HelpState h;
    return h;
}

void open_window() {
    HelpState& h = help();
    if (h.window) return;
    h.window = new QWidget(nullptr, Qt::Window);
    h.window->setAttribute(Qt::WA_DeleteOnClose);
    h.window->setWindowTitle(QStringLiteral("SHELFLog Help"));
    auto* layout = new QVBoxLayout(h.window);
    layout->setContentsMargins(0, 0, 0, 0);
    h.browser = new QTextBrowser(h.window);
    h.browser->setOpenLinks(true);
    h.browser->setOpenExternalLinks(false);
    layout->addWidget(h.browser);
    h.window->resize(HELP_WIDTH, HELP_HEIGHT);
    // Follows the links the user clicks too, so `page` names the page on show and not just the
    // last one asked for.
    QObject::connect(h.browser, &QTextBrowser::sourceChanged, h.browser, [](const QUrl& url) {
        help().page = url.fileName().toStdString();
    });
}

}  // namespace

bool win_help(Window* owner, const char*, HelpCommand command, const char* key) {
    HelpState& h = help();
    if (owner && !alive(owner)) return false;
    if (command == HELP_QUIT) {
        if (h.window) {
            h.window->close();
            // close() leaves the deletion to the event loop; deleting here makes the window gone
            // before the call returns.
            delete h.window;
        }
        h.page.clear();
        return true;
    }
    const char* page = command == HELP_PARTIALKEY ? HELP_PAGE_KEYWORDS
                       : command == HELP_HELPONHELP ? HELP_PAGE_HOW_TO_USE
                                                    : HELP_PAGE_CONTENTS;
    open_window();
    const QString path = resource_file("help", QString::fromLatin1(page));
    const bool found = QFile::exists(path);
    if (found) {
        // QUrl needs the qrc scheme for an embedded file: ":/help/contents.html" becomes
        // "qrc:/help/contents.html".
        const QString url = path.startsWith(':') ? QStringLiteral("qrc") + path : QUrl::fromLocalFile(path).toString();
        h.browser->setSource(QUrl(url));
        h.page = page;
        // Searches the loaded document, so it must follow setSource.
        if (command == HELP_PARTIALKEY && key && *key) h.browser->find(from_1252(key));
    } else {
        h.browser->setPlainText(QStringLiteral("The help page %1 is missing.").arg(QString::fromLatin1(page)));
        h.page.clear();
    }
    h.window->show();
    bring_to_front(h.window);
    return found;
}

// The name outlives a window the user closed, so it counts only while there is a window.
std::string help_window_page() { return help().window ? help().page : std::string(); }
bool help_window_visible() { return help().window && help().window->isVisible(); }
