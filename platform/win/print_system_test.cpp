// Printing through a real print system: a private print server with one queue that keeps every
// document it receives as a file. A document the system refuses or loses, at any step, is a
// failed document. Skipped where the print server's programs are not installed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <functional>

#include "platform/win/print_ask.h"
#include "platform/win/testdata/fixture.h"

namespace {

// Starts a print server in a temporary directory for each test, sends documents through the
// printer DC and checks both the return values and the file that arrives. SetUp() builds the
// directory, the configuration and the queue, started() brings a document to its first ended page,
// and each test finishes or breaks the job from there. The print client in this process and the
// command-line tools find the server through CUPS_SERVER, so that variable has to be set before
// any of them asks. The back end and the tests meet only in the path held by `output`, which
// kept() polls.
constexpr const char* QUEUE = "shelflog-test";

// Looks on PATH first, then in the two system directories, since an ordinary user's PATH often
// lacks /usr/sbin. An empty result means the program was not found, which makes SetUp() skip the
// test.
QString tool(const char* name) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// False when the program cannot start, runs longer than 20 seconds, crashes or exits with anything
// but 0.
bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The client library keeps the server it first talked to; it must ask the private one.
void forget_print_server() {
    // A null server name makes the library work out its default again, and that reads CUPS_SERVER.
    // The call therefore has to come after the variable is changed, both when it is set and when
    // it is removed.
    if (void* library = dlopen("libcups.so.2", RTLD_NOW)) {
        if (auto set_server = reinterpret_cast<void (*)(const char*)>(dlsym(library, "cupsSetServer"))) set_server(nullptr);
    }
}

class PrintSystemTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        daemon_program = tool("cupsd");
        admin = tool("lpadmin");
        reject = tool("cupsreject");
        // GTEST_SKIP leaves SetUp(), but TearDown() still runs, so the cleanup must cope with a
        // server that was never started.
        if (daemon_program.isEmpty() || admin.isEmpty() || reject.isEmpty() || !QFile::exists(QStringLiteral("/usr/lib/cups/backend"))) {
            GTEST_SKIP() << "no print server installed";
        }
        ASSERT_TRUE(root.isValid());
        const QDir r(root.path());
        // bin/backend is a real directory so that it can hold the test's own back end; the other
        // parts of bin are links to the installed ones.
        for (const char* d : {"spool", "cache", "state", "tmp", "log", "bin/backend"}) ASSERT_TRUE(r.mkpath(QString::fromLatin1(d)));
        // The server's programs, and a back end that keeps the document and the copies asked for.
        for (const char* d : {"cgi-bin", "daemon", "filter", "monitor", "notifier"}) {
            QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(d), r.filePath(QStringLiteral("bin/") + QString::fromLatin1(d)));
        }
        // Called without arguments, the script lists itself as a device; otherwise it takes the
        // copies from argument 4 and the document from the file in argument 6, or from standard
        // input. The target path is the device address without "keep:". The document is renamed
        // into place last, so once `output` exists it is whole and its .copies file is already
        // there.
        write(r.filePath(QStringLiteral("bin/backend/keep")),
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct keep \"Unknown\" \"Keep\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#keep:}\"\n"
              "echo \"$4\" > \"$out.copies\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n");
        // A newly written file is not executable, and the server has to run this one.
        QFile::setPermissions(r.filePath(QStringLiteral("bin/backend/keep")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket = r.filePath(QStringLiteral("cups.sock"));
        write(r.filePath(QStringLiteral("cupsd.conf")),
              "Listen " + socket.toStdString() + "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
              "Printcap " + r.filePath(QStringLiteral("printcap")).toStdString() + "\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        std::string files;
        // Each pair becomes one line, such as "CacheDir <root>/cache". ServerBin points at the
        // private bin, which is how the server comes to find the "keep" back end.
        for (const auto& [key, dir] : {std::pair{"ServerRoot", ""}, {"RequestRoot", "/spool"}, {"CacheDir", "/cache"},
                                       {"StateDir", "/state"}, {"TempDir", "/tmp"}, {"ServerBin", "/bin"}}) {
            files += std::string(key) + " " + root.path().toStdString() + dir + "\n";
        }
        files += "ErrorLog " + r.filePath(QStringLiteral("log/error_log")).toStdString() + "\nSandboxing Relaxed\n";
        write(r.filePath(QStringLiteral("cups-files.conf")), files);
        // QTemporaryDir creates its directory for the owner alone; the wider mode lets server
        // processes under another account reach the files.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);

        setenv("CUPS_SERVER", socket.toLocal8Bit().constData(), 1);
        forget_print_server();
        // With -f the server stays in the foreground, so `server` is the print server itself and
        // stop_server() can end it.
        server.start(daemon_program, {QStringLiteral("-f"), QStringLiteral("-c"), r.filePath(QStringLiteral("cupsd.conf")),
                                      QStringLiteral("-s"), r.filePath(QStringLiteral("cups-files.conf"))});
        // Waits up to 5 seconds (100 times 50 ms) for the socket, the sign that the server is
        // listening.
        for (int waited = 0; waited < 100 && !QFile::exists(socket); ++waited) QThread::msleep(50);
        if (!QFile::exists(socket)) GTEST_SKIP() << "the print server did not start";
        output = r.filePath(QStringLiteral("kept.pdf"));
        // -E makes the new queue accept jobs, and the raw model passes documents on unfiltered, so
        // the kept file is what the program sent.
        ASSERT_TRUE(run(admin, {QStringLiteral("-p"), QString::fromLatin1(QUEUE), QStringLiteral("-E"), QStringLiteral("-v"),
                                QStringLiteral("keep:") + output, QStringLiteral("-m"), QStringLiteral("raw")}));
    }
    void TearDown() override {
        stop_server();
        unsetenv("CUPS_SERVER");
        forget_print_server();
        LayerTest::TearDown();
    }

    static void write(const QString& path, const std::string& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    void stop_server() {
        if (server.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(server.processId()), SIGCONT);   // a paused server is woken to end
        server.terminate();
        server.waitForFinished(10000);
    }

    // A DC on the test queue, the document begun and one page drawn.
    DeviceContext* started(int copies = 1, PaperChoice paper = PAPER_A4) {
        // Null when the dialog yields no DC. Otherwise the caller owns the DC and must pass it to
        // delete_dc().
        PrintChoice choice;
        choice.printer = QUEUE;
        choice.copies = copies;
        choice.paper = paper;
        print_queue_choice(true, choice);
        PrintDialogRequest request{PD_RETURNDC, nullptr};
        EXPECT_TRUE(print_dialog(nullptr, request));
        DeviceContext* dc = request.printer_dc;
        if (dc == nullptr) return nullptr;
        EXPECT_GT(start_doc(dc, "Queue Report"), 0);
        text_out(dc, 0, 0, "Kept by the queue", -1);
        EXPECT_GT(new_frame(dc), 0);
        return dc;
    }

    // The server prints after end_doc() has returned, so the file may come later; this waits up to
    // 10 seconds.
    bool kept() {
        for (int waited = 0; waited < 200 && !QFile::exists(output); ++waited) QThread::msleep(50);
        return QFile::exists(output);
    }

    // Declared before `server` so that it is destroyed after it: the directory outlives the
    // process using it.
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/shelflog-cups-XXXXXX")};
    QString daemon_program, admin, reject, socket, output;
    QProcess server;
};

TEST_F(PrintSystemTest, AQueueThatTakesTheDocumentGetsItWholeWithTheCopiesAndPaperAsked) {
    DeviceContext* dc = started(3, PAPER_LETTER);
    ASSERT_NE(dc, nullptr);
    text_out(dc, 0, 0, "Second page", -1);
    EXPECT_GT(new_frame(dc), 0);
    EXPECT_GT(end_doc(dc), 0);
    delete_dc(dc);
    ASSERT_TRUE(kept());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {output});
    info.waitForFinished(20000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The print system makes the copies: the document holds each page once.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << text.toStdString();
    // Letter is 8.5 by 11 inches, which at 72 points an inch gives 612 by 792.
    EXPECT_TRUE(text.contains(QStringLiteral("612 x 792 pts (letter)"))) << text.toStdString();
    QFile copies(output + QStringLiteral(".copies"));
    ASSERT_TRUE(copies.open(QIODevice::ReadOnly));
    EXPECT_EQ(copies.readAll().trimmed(), "3");
}

// A queue whose paper is Letter prints on Letter unless another paper is chosen.
TEST_F(PrintSystemTest, TheDefaultPaperIsTheQueuesOwn) {
    // A raw queue has no paper sizes, so this test needs a queue with a printer description.
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    if (!QFile::exists(ppd)) GTEST_SKIP() << "no printer description with paper sizes installed";
    ASSERT_TRUE(run(admin, {QStringLiteral("-p"), QStringLiteral("shelflog-letter"), QStringLiteral("-E"), QStringLiteral("-v"),
                            QStringLiteral("keep:") + output, QStringLiteral("-P"), ppd, QStringLiteral("-o"),
                            QStringLiteral("PageSize=Letter")}));
    for (const PaperChoice paper : {PAPER_PRINTER_DEFAULT, PAPER_A4}) {
        PrintChoice choice;
        choice.printer = "shelflog-letter";
        choice.paper = paper;
        print_queue_choice(true, choice);
        PrintDialogRequest request{PD_RETURNDC, nullptr};
        ASSERT_TRUE(print_dialog(nullptr, request));
        const double width_mm = paper == PAPER_A4 ? 210 : 215.9;
        // Letter gives (215.9 - 24) / 25.4 * 300, about 2267 pixels, and A4 about 2197, so a
        // tolerance of 3 still tells them apart.
        EXPECT_NEAR(get_device_caps(request.printer_dc, HORZRES), (width_mm - 24) / 25.4 * 300, 3) << paper;
        delete_dc(request.printer_dc);
    }
}

// The queue stops taking jobs, disappears or the whole print system stops: before the document
// begins, or while it is drawn (the job is handed over at its end).
TEST_F(PrintSystemTest, ADocumentTheSystemRefusesOrLosesFails) {
    const auto refuse = [&] { return run(reject, {QString::fromLatin1(QUEUE)}); };
    const auto remove_queue = [&] { return run(admin, {QStringLiteral("-x"), QString::fromLatin1(QUEUE)}); };
    const auto stop = [&] {
        stop_server();
        return true;
    };
    // Also repairs an existing queue: -E makes one that was refusing accept jobs again, so no case
    // inherits the state of the one before.
    const auto recreate = [&] {
        return run(admin, {QStringLiteral("-p"), QString::fromLatin1(QUEUE), QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("keep:") + output, QStringLiteral("-m"), QStringLiteral("raw")});
    };
    struct Case {
        const char* what;
        std::function<bool()> act;
    };
    // "stopped" has to come last, because recreate() needs a running server.
    const Case cases[] = {{"refusing", refuse}, {"removed", remove_queue}, {"stopped", stop}};
    // While the document is drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (server.state() == QProcess::NotRunning) break;
        ASSERT_TRUE(recreate());
        DeviceContext* dc = started();
        ASSERT_NE(dc, nullptr);
        ASSERT_TRUE(c.act());
        // start_doc() noted the newest job id while the queue still worked. With no earlier job
        // that is 0, which is not negative, so end_doc() asks for a job above 0, finds none or
        // gets no answer, and returns -1.
        EXPECT_LT(end_doc(dc), 0);
        delete_dc(dc);
        EXPECT_FALSE(QFile::exists(output));
    }
    // A queue that refuses before the document begins: it never begins.
    stop_server();
    // A socket file left by the stopped server would end the wait below before the new server
    // listens.
    QFile::remove(socket);
    server.start(server.program(), server.arguments());
    for (int waited = 0; waited < 100 && !QFile::exists(socket); ++waited) QThread::msleep(50);
    ASSERT_TRUE(recreate());
    ASSERT_TRUE(refuse());
    PrintChoice choice;
    choice.printer = QUEUE;
    print_queue_choice(true, choice);
    PrintDialogRequest request{PD_RETURNDC, nullptr};
    ASSERT_TRUE(print_dialog(nullptr, request));
    // queue_ready() sees the refusing queue before the painter begins, so the DC is marked failed
    // and delete_dc() has no job to abort.
    EXPECT_LT(start_doc(request.printer_dc, "Queue Report"), 0);
    delete_dc(request.printer_dc);
}

// A print server that stops answering (paused) part way: the dialog still opens, saying so in its
// list of queues, and a document started or ended meanwhile fails after the bound instead of
// waiting for the server. The window is never left waiting on it.
TEST_F(PrintSystemTest, APausedPrintServerNeverHoldsTheWindow) {
    DeviceContext* drawn = started();   // begun while the server answers
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(::kill(static_cast<pid_t>(server.processId()), SIGSTOP), 0);
    // The dialog: shown before the print system answers, with the file entry and the word.
    common_dialogs_set_auto_cancel(false);
    std::vector<std::string> printers;
    bool shown = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        PrintChoice choice;
        if (!print_dialog_shown(&choice, &printers)) return;
        shown = true;
        poll->stop();
        poll->deleteLater();
        print_dialog_pick(choice, false);
    });
    poll->start(10);
    PrintDialogRequest request{PD_RETURNDC, nullptr};
    EXPECT_FALSE(print_dialog(nullptr, request));
    EXPECT_TRUE(shown);
    EXPECT_EQ(printers, (std::vector<std::string>{"Print to File (PDF)", "(print system not answering)"}));
    common_dialogs_set_auto_cancel(true);
    // The document begun before: its end is not taken.
    EXPECT_LT(end_doc(drawn), 0);
    delete_dc(drawn);
    // One begun now does not begin.
    PrintChoice choice;
    choice.printer = QUEUE;
    choice.paper = PAPER_A4;
    print_queue_choice(true, choice);
    PrintDialogRequest again{PD_RETURNDC, nullptr};
    ASSERT_TRUE(print_dialog(nullptr, again));
    EXPECT_LT(start_doc(again.printer_dc, "Queue Report"), 0);
    delete_dc(again.printer_dc);
    // Nor one on the queue's own paper: the paper and whether the queue takes jobs are one
    // question, so the user waits one bound for both.
    choice.paper = PAPER_PRINTER_DEFAULT;
    print_queue_choice(true, choice);
    const int unanswered = print_ask_detail::Waiter::unanswered();
    PrintDialogRequest own_paper{PD_RETURNDC, nullptr};
    ASSERT_TRUE(print_dialog(nullptr, own_paper));
    EXPECT_LT(start_doc(own_paper.printer_dc, "Queue Report"), 0);
    delete_dc(own_paper.printer_dc);
    // (A paused server's socket, once its backlog is full, refuses a new question at once: no
    // bound runs out then.)
    EXPECT_LE(print_ask_detail::Waiter::unanswered() - unanswered, 1);
    ::kill(static_cast<pid_t>(server.processId()), SIGCONT);
}

// The server stops answering after the dialog has listed the queues, and the user then chooses a
// queue: the dialog asks for its paper without waiting, and printing to it waits for that same
// question, one bound in all, instead of one in the dialog and another at the document's start.
TEST_F(PrintSystemTest, AQueueChosenAfterTheServerStopsWaitsOneBoundInAll) {
    common_dialogs_set_auto_cancel(false);
    int unanswered = -1;
    bool picked = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        std::vector<std::string> printers;
        if (!print_dialog_shown(nullptr, &printers)) return;   // the queues are in
        poll->stop();
        poll->deleteLater();
        ASSERT_EQ(::kill(static_cast<pid_t>(server.processId()), SIGSTOP), 0);
        unanswered = print_ask_detail::Waiter::unanswered();
        // As a user would: the file entry, then the queue again.
        auto* list = QApplication::activeModalWidget()->findChild<QComboBox*>();
        list->setCurrentIndex(list->findData(QString()));
        list->setCurrentIndex(list->findData(QString::fromLatin1(QUEUE)));
        PrintChoice choice;
        choice.printer = QUEUE;
        picked = print_dialog_pick(choice, true);
    });
    poll->start(10);
    PrintDialogRequest request{PD_RETURNDC, nullptr};
    ASSERT_TRUE(print_dialog(nullptr, request));
    common_dialogs_set_auto_cancel(true);
    EXPECT_TRUE(picked);
    ASSERT_NE(request.printer_dc, nullptr);
    EXPECT_LT(start_doc(request.printer_dc, "Queue Report"), 0);
    delete_dc(request.printer_dc);
    EXPECT_LE(print_ask_detail::Waiter::unanswered() - unanswered, 1);
    ::kill(static_cast<pid_t>(server.processId()), SIGCONT);
}

}  // namespace
