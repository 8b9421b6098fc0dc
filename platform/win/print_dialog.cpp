// The print set-up dialog and the printer DC it hands out.
//
// The dialog offers the print queues and "Print to File (PDF)" (for users without a printer), the
// number of copies, the paper (A4 or Letter, the queue's own by default) and the orientation. It
// offers no page range and no selection: the program always prints whole reports.
//
// A queue's copies are made by the print system; those of a PDF file by the printer DC itself,
// which plays every page of the document again (printer.cpp). Every page keeps a margin of at least
// PRINT_MARGIN_MM on each side, more where the printer cannot print that close to the edge.
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryFile>
#include <QTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/win/common_dialogs.h"
#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/print_ask.h"
#include "platform/win/print_spooler.h"

namespace {

// Asks how to print and builds the printer DC from the answer. print_dialog uses a queued answer
// if there is one and otherwise runs PrintSetupDialog, unless dialogs are being cancelled
// automatically. Either way the result is a PrintChoice, in which an empty printer name means the
// PDF file, and make_printer_dc turns it into a DeviceContext holding a QPrinter. While the dialog
// runs, running_dialog points to it, so print_dialog_showing and print_dialog_act can read and
// work it from inside its event loop.
constexpr int PRINTER_DPI = 300;
constexpr double PRINT_MARGIN_MM = 12.0;
// This limits the dialog's box only. make_printer_dc sets a lower bound of 1 and no upper one.
constexpr int MAX_COPIES = 99;
constexpr int FILE_BOX_CHARS = 48;   // the file box's width: most of a full path shows
constexpr const char* DEFAULT_PDF_NAME = "shelflog-report.pdf";
constexpr const char* TO_FILE_ENTRY = "Print to File (PDF)";

// A paper that is neither A4 nor Letter counts as the one of the user's region.
QPageSize::PageSizeId regional_paper() {
    // Qt tells the US and UK imperial systems apart, and only the US one gives Letter.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
}

// The one question asked about a queue before printing to it.
std::shared_ptr<const PrintQuestion<QueueFacts>> ask_queue_facts(const std::string& queue) {
    return std::make_shared<const PrintQuestion<QueueFacts>>([queue] { return spooler_queue_facts(queue); });
}

// A queue's own paper ("A4", "Letter"), or the region's for another or none.
QPageSize::PageSizeId paper_named(const std::string& paper) {
    if (paper == "A4") return QPageSize::A4;
    if (paper == "Letter") return QPageSize::Letter;
    return regional_paper();
}

// The paper chosen; the queue's own by default, as far as the print system answers within the
// bound of the DC's question (a print system found not answering is asked nothing more).
QPageSize::PageSizeId paper_id(PaperChoice paper, DeviceContext* dc) {
    switch (paper) {
        case PAPER_A4: return QPageSize::A4;
        case PAPER_LETTER: return QPageSize::Letter;
        case PAPER_PRINTER_DEFAULT: break;
    }
    if (dc->queue_facts == nullptr) return regional_paper();
    const std::optional<QueueFacts> facts = dc->queue_facts->wait();
    if (!facts) dc->print_system_silent = true;
    return paper_named(facts ? facts->paper : std::string());
}

// The page: the paper and orientation chosen, margins of PRINT_MARGIN_MM or the printer's least.
void lay_out_page(QPdfWriter& printer, QPageSize::PageSizeId paper, bool landscape) {
    printer.setPageSize(QPageSize(paper));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF least = layout.minimumMargins();
    layout.setMargins(QMarginsF(std::max(PRINT_MARGIN_MM, least.left()), std::max(PRINT_MARGIN_MM, least.top()),
                                std::max(PRINT_MARGIN_MM, least.right()), std::max(PRINT_MARGIN_MM, least.bottom())));
    printer.setPageLayout(layout);
}

}  // namespace

DeviceContext* make_printer_dc(const PrintChoice& choice, std::shared_ptr<const PrintQuestion<QueueFacts>> facts) {
    // Every document is a PDF file: the one chosen, or for a queue one of its own that is handed to
    // the print system at its end (printer.cpp). The toolkit's printer is not used: it asks the
    // print system on the window's thread, even for a file, and waits as long as that does.
    auto* dc = new DeviceContext;
    dc->target = DeviceContext::Printer;
    QString path;
    if (choice.printer.empty()) {
        path = QDir::current().absoluteFilePath(QString::fromStdString(choice.file.empty() ? DEFAULT_PDF_NAME : choice.file));
        dc->copies = std::max(1, choice.copies);
    } else {
        QTemporaryFile spool(QDir::temp().filePath(QStringLiteral("shelflog-print-XXXXXX.pdf")));
        spool.setAutoRemove(false);
        if (spool.open()) {
            dc->spool_file = spool.fileName().toStdString();
            spool.close();
        } else {
            dc->failed = true;
        }
        path = QString::fromStdString(dc->spool_file);
        dc->queue = choice.printer;
        dc->queue_copies = std::max(1, choice.copies);
        dc->queue_facts = facts != nullptr ? std::move(facts) : ask_queue_facts(choice.printer);
    }
    dc->output_file = path.toStdString();
    dc->printer = std::make_shared<QPdfWriter>(path);
    QPdfWriter& printer = *dc->printer;
    printer.setResolution(PRINTER_DPI);
    lay_out_page(printer, paper_id(choice.paper, dc), choice.landscape);
    dc->default_font = QFont(QStringLiteral("DejaVu Sans Mono"));
    dc->default_font.setStyleHint(QFont::Monospace);
    dc->default_font.setFixedPitch(true);
    dc->default_font.setPointSize(10);
    return dc;
}

namespace {

class PrintSetupDialog : public QDialog {
public:
    explicit PrintSetupDialog(QWidget* parent, bool offer_file) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Print"));
        auto* form = new QFormLayout;
        printers = new QComboBox;
        this->offer_file = offer_file;
        // The queues come from the print system off the window's thread: the dialog shows at once
        // with what is known and fills the list when the answer comes (queues_arrived).
        if (offer_file) printers->addItem(QString::fromLatin1(TO_FILE_ENTRY), QString());
        asking.start();
        poll = new QTimer(this);
        poll->setInterval(POLL_MS);
        connect(poll, &QTimer::timeout, this, [this] { poll_queues(); });
        poll->start();
        form->addRow(QStringLiteral("&Printer:"), printers);

        file = new QLineEdit(QDir::current().absoluteFilePath(QString::fromLatin1(DEFAULT_PDF_NAME)));
        file->setMinimumWidth(file->fontMetrics().averageCharWidth() * FILE_BOX_CHARS);
        browse = new QPushButton(QStringLiteral("&Browse..."));
        auto* file_row = new QHBoxLayout;
        file_row->addWidget(file, 1);
        file_row->addWidget(browse);
        auto* file_label = new QLabel(QStringLiteral("&File:"));
        file_label->setBuddy(file);
        form->addRow(file_label, file_row);

        copies = new QSpinBox;
        copies->setRange(1, MAX_COPIES);
        form->addRow(QStringLiteral("&Copies:"), copies);
        paper = new QComboBox;
        paper->addItem(QStringLiteral("A4"), static_cast<int>(QPageSize::A4));
        paper->addItem(QStringLiteral("Letter"), static_cast<int>(QPageSize::Letter));
        form->addRow(QStringLiteral("P&aper:"), paper);
        connect(paper, &QComboBox::activated, this, [this] { paper_picked = true; });
        facts_poll = new QTimer(this);
        facts_poll->setInterval(POLL_MS);
        connect(facts_poll, &QTimer::timeout, this, [this] { poll_facts(); });
        orientation = new QComboBox;
        orientation->addItem(QStringLiteral("Portrait"));
        orientation->addItem(QStringLiteral("Landscape"));
        form->addRow(QStringLiteral("&Orientation:"), orientation);

        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("P&rint"));
        auto* all = new QVBoxLayout(this);
        all->addLayout(form);
        all->addWidget(buttons);

        connect(printers, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling) picked_by_user = true;
            printer_changed();
        });
        connect(browse, &QPushButton::clicked, this, [this] { browse_file(); });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { try_accept(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        printer_changed();
        poll_queues();
    }

    PrintChoice choice() const {
        PrintChoice c;
        c.printer = printers->currentData().toString().toStdString();
        c.file = to_file() ? QDir::current().absoluteFilePath(file->text()).toStdString() : std::string();
        c.copies = copies->value();
        c.paper = paper->currentData().toInt() == QPageSize::Letter ? PAPER_LETTER : PAPER_A4;
        // The queue's paper not known yet: the DC waits for it (within the same question's bound).
        if (!paper_known && !paper_picked) c.paper = PAPER_PRINTER_DEFAULT;
        c.landscape = orientation->currentIndex() == 1;
        return c;
    }
    // The question about `queue` asked when it was chosen, while it has no answer: the DC waits
    // for that one instead of asking again.
    std::shared_ptr<const PrintQuestion<QueueFacts>> pending_facts(const std::string& queue) const {
        return facts != nullptr && !paper_known && facts_queue == queue ? facts : nullptr;
    }
    std::vector<std::string> printer_entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < printers->count(); ++i) out.push_back(printers->itemText(i).toStdString());
        return out;
    }
    // As a user would: the printer first (it resets the paper to its own), then the rest.
    void pick(const PrintChoice& c) {
        const int index = printers->findData(QString::fromStdString(c.printer));
        if (index >= 0) printers->setCurrentIndex(index);
        if (!c.file.empty()) file->setText(QString::fromStdString(c.file));
        copies->setValue(c.copies);
        if (c.paper != PAPER_PRINTER_DEFAULT) {
            paper->setCurrentIndex(c.paper == PAPER_LETTER ? 1 : 0);
            paper_picked = true;
        }
        orientation->setCurrentIndex(c.landscape ? 1 : 0);
    }
    // Until the list of queues is in, or the print system has been found not answering, and the
    // chosen queue's paper is known or its bound has passed.
    void settle() {
        while ((poll->isActive() && !told_not_answering) ||
               (facts != nullptr && !paper_known && facts_asked.elapsed() < PRINT_SYSTEM_BOUND_MS)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, POLL_MS);
            poll_queues();
            poll_facts();
        }
    }
    void press(bool confirm) { buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click(); }

private:
    static constexpr int POLL_MS = 25;
    static constexpr const char* NOT_ANSWERING = "(print system not answering)";
    static constexpr const char* NO_QUEUE_MARK = "\x01";   // the data of the entry that is no queue

    bool to_file() const { return printers->currentData().toString().isEmpty(); }

    void poll_queues() {
        if (queues_in) return;   // taken once: the list is not filled, nor a queue asked about, again
        const std::optional<QueueList> list = question.poll();
        if (list) {
            poll->stop();
            queues_in = true;
            queues_arrived(*list);
            return;
        }
        if (!told_not_answering && asking.elapsed() >= PRINT_SYSTEM_BOUND_MS) {
            told_not_answering = true;
            filling = true;
            if (!offer_file) printers->addItem(QString::fromLatin1(TO_FILE_ENTRY), QString());
            printers->addItem(QString::fromLatin1(NOT_ANSWERING), QString::fromLatin1(NO_QUEUE_MARK));
            if (auto* model = qobject_cast<QStandardItemModel*>(printers->model()))
                model->item(printers->count() - 1)->setEnabled(false);
            if (printers->currentIndex() < 0) printers->setCurrentIndex(0);
            filling = false;
            printer_changed();
        }
    }

    // The queues before the file entry; the default one chosen unless the user already chose.
    void queues_arrived(const QueueList& list) {
        filling = true;
        const int placeholder = printers->findData(QString::fromLatin1(NO_QUEUE_MARK));
        if (placeholder >= 0) printers->removeItem(placeholder);
        int at = 0;
        for (const std::string& name : list.names) {
            const QString q = QString::fromStdString(name);
            if (printers->findData(q) < 0) printers->insertItem(at++, q, q);
        }
        if (printers->findData(QString()) < 0 && (offer_file || at == 0)) printers->addItem(QString::fromLatin1(TO_FILE_ENTRY), QString());
        if (!picked_by_user) {
            const int preferred = printers->findData(QString::fromStdString(list.default_name));
            printers->setCurrentIndex(preferred >= 0 && !list.default_name.empty() ? preferred : 0);
        }
        filling = false;
        printer_changed();
    }

    // A queue chosen: its paper is asked of the print system off the window's thread and shown when
    // it comes (the region's meanwhile); the dialog never waits for it.
    void printer_changed() {
        file->setEnabled(to_file());
        browse->setEnabled(to_file());
        const std::string queue = printers->currentData().toString().toStdString();
        facts.reset();
        paper_known = true;
        paper_picked = false;
        if (!queue.empty() && queue != NO_QUEUE_MARK) {
            facts = ask_queue_facts(queue);
            facts_queue = queue;
            facts_asked.start();
            paper_known = false;
            facts_poll->start();
        }
        show_paper(regional_paper());
        poll_facts();
    }

    void poll_facts() {
        if (facts == nullptr || paper_known) {
            facts_poll->stop();
            return;
        }
        const std::optional<QueueFacts> answer = facts->poll();
        if (!answer) return;
        paper_known = true;
        facts_poll->stop();
        if (!paper_picked) show_paper(paper_named(answer->paper));
    }

    void show_paper(QPageSize::PageSizeId id) { paper->setCurrentIndex(std::max(0, paper->findData(static_cast<int>(id)))); }

    void browse_file() {
        // The overwrite question is left to try_accept, which also covers typed names. Without
        // this option the user would be asked twice.
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Print to File"), file->text(),
                                                            QStringLiteral("PDF files (*.pdf)"), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        // An empty result means the file dialog was cancelled, and the name already there stays.
        if (!chosen.isEmpty()) file->setText(chosen);
    }

    // A file to print to must be a writable file in an existing folder; replacing one is asked first.
    void try_accept() {
        if (to_file()) {
            // The name is resolved just as choice does it, so the path checked is the path handed
            // on.
            const QFileInfo target(QDir::current().absoluteFilePath(file->text()));
            QString problem;
            // The blank test comes first because an empty name resolves to the current folder and
            // would be reported as a folder.
            if (file->text().trimmed().isEmpty()) problem = QStringLiteral("Please give the name of the file to print to.");
            else if (target.isDir()) problem = QStringLiteral("%1 is a folder.").arg(target.filePath());
            else if (!target.dir().exists()) problem = QStringLiteral("The folder %1 does not exist.").arg(target.path());
            if (!problem.isEmpty()) {
                QMessageBox::warning(this, windowTitle(), problem);
                // Returning without accept keeps the dialog open with everything the user entered.
                return;
            }
            // No is the default button, and any answer other than Yes goes back to the dialog.
            if (target.exists() &&
                QMessageBox::question(this, windowTitle(),
                                      QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.filePath()),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
                return;
            }
        }
        accept();
    }

    PrintQuestion<QueueList> question{[] { return spooler_queues(); }};
    QElapsedTimer asking;
    QTimer* poll = nullptr;
    // The chosen queue's question, and whether its paper is known (or a file is chosen).
    std::shared_ptr<const PrintQuestion<QueueFacts>> facts;
    std::string facts_queue;
    QElapsedTimer facts_asked;
    QTimer* facts_poll = nullptr;
    bool paper_known = true;
    bool paper_picked = false;     // by the user, since the queue was chosen
    bool offer_file = true;
    bool told_not_answering = false;
    bool queues_in = false;
    bool filling = false;          // the list is being filled, not chosen from
    bool picked_by_user = false;
    QComboBox* printers;
    QLineEdit* file;
    QPushButton* browse;
    QSpinBox* copies;
    QComboBox* paper;
    QComboBox* orientation;
    QDialogButtonBox* buttons;
};

// Null whenever no dialog is running. print_dialog sets it around exec, and the QPointer also
// clears itself if the dialog is destroyed.
QPointer<PrintSetupDialog>& running_dialog() {
    static QPointer<PrintSetupDialog> dialog;
    return dialog;
}

}  // namespace

bool print_dialog_showing(PrintChoice* shown, std::vector<std::string>* printers) {
    PrintSetupDialog* dialog = running_dialog();
    if (dialog == nullptr || !dialog->isVisible()) return false;
    dialog->settle();
    if (shown) *shown = dialog->choice();
    if (printers) *printers = dialog->printer_entries();
    return true;
}

bool print_dialog_act(const PrintChoice& choice, bool confirm) {
    PrintSetupDialog* dialog = running_dialog();
    if (dialog == nullptr || !dialog->isVisible()) return false;
    dialog->settle();
    dialog->pick(choice);
    dialog->press(confirm);
    return true;
}

bool print_dialog(Window* owner, PrintDialogRequest& request) {
    request.printer_dc = nullptr;
    PrintChoice choice;
    bool confirmed = false;
    std::shared_ptr<const PrintQuestion<QueueFacts>> facts;
    if (!print_take_answer(&confirmed, &choice) && !common_dialogs_auto_cancel()) {
        PrintSetupDialog dialog(common_dialog_parent(owner), !(request.flags & PD_HIDEPRINTTOFILE));
        running_dialog() = &dialog;
        confirmed = run_picker(dialog, owner);
        running_dialog() = nullptr;
        choice = dialog.choice();
        facts = dialog.pending_facts(choice.printer);
    }
    if (confirmed && (request.flags & PD_RETURNDC)) request.printer_dc = make_printer_dc(choice, facts);
    common_dialog_note(CommonDialogCall::Print, owner, request.flags, confirmed);
    return confirmed;
}
