// Scrolling captures in the real vesk of documents that other programs show (a Tk text, an xterm, an Xaw text
// viewer), scrolled with the wheel, by a scroll bar and automatically, some under a window manager: the saved
// capture, read back by text recognition, holds every numbered line from the first one shown to the end of the
// document, each once and in order; lines that differ only in their numbers and runs of equal and blank lines
// among them too; on a busy machine too, with the wheel turned before the first frame. A pin over the region
// keeps its opacity and its saved layout through a capture, and the capture runs under it.
#include "app/ShortcutManager.h"
#include "library/CaptureItem.h"
#include "pins/PinSession.h"
#include "platform/recognition/TextLineReader.h"
#include "support/ChildProcess.h"
#include "support/CpuLoad.h"
#include "support/SavedPin.h"
#include "support/ScrollingDocument.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

enum class Program { tkText, tkTextWithBorder, xterm, wideTkText, tkNumberedRows, tkRuns, xtermNumbered, xtermWhole, xmore };
enum class Scrolling { wheel, automatic, scrollBar, automaticAcross };

struct Case {
    const char* name;
    Program program;
    Scrolling scrolling;
    bool windowManager = false; // openbox frames and places the windows
};

// A Tk text of numbered lines (or, wide, of numbered columns), read-only and without a cursor. It prints the
// text widget's frame in root pixels and answers every input line with its view.
const char* const tkDocument = R"(
import sys, tkinter as tk
mode = sys.argv[1]
root = tk.Tk()
root.title("Numbered document")
root.geometry("+60+60")
wide = mode == "wide"
text = tk.Text(root, font=("DejaVu Sans Mono", 16), wrap="none", borderwidth=2 if mode == "border" else 0,
               relief="solid", highlightthickness=0, padx=6, pady=0, insertwidth=0, cursor="arrow",
               width=60 if wide else 34, height=4 if wide else 16, background="white", foreground="black")
words = ["oak", "elm", "ash", "fir", "yew", "box", "bay", "fig", "lime", "pine", "teak"]
if wide:
    text.insert("end", " ".join("%03d" % n for n in range(101, 201)) + "\n")
    for step in (7, 5, 3):
        text.insert("end", " ".join(words[(n * step) % 11][:3] for n in range(101, 201)) + "\n")
elif mode == "rows":
    for n in range(1, 151):
        text.insert("end", "Row %d text\n" % n)
elif mode == "runs":
    for block in range(12):
        for n in range(block * 4 + 1, block * 4 + 5):
            text.insert("end", "Row %d text\n" % n)
        text.insert("end", "----------\n" * 5 + "\n" * 3)
else:
    for n in range(1, 151):
        text.insert("end", "%s %d %s\n" % (words[(n * 7) % 11], n, words[(n * 3) % 11] * (1 + n % 3)))
text.configure(state="disabled")
text.pack()
text.wait_visibility()
root.update()
print("ready %d %d %d %d" % (text.winfo_rootx(), text.winfo_rooty(), text.winfo_width(), text.winfo_height()), flush=True)
def answer(*_):
    if not sys.stdin.readline():
        root.destroy()
        return
    print("view %s %s" % (text.yview()[0], text.xview()[0]), flush=True)
root.createfilehandler(sys.stdin, tk.READABLE, answer)
root.mainloop()
)";

// The numbers the document holds, first to last, and the first one shown when the capture begins.
struct Numbering {
    int first;
    int last;
};

// One document program on the session's display, with the region to select over it.
class Document {
public:
    Document(const XvfbSession& x, Program program)
        : x_(x)
        , program_(program)
    {
        process_.setProcessEnvironment(x.environment());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        switch (program) {
        case Program::xterm:
            // Numbered lines in the scroll-back; no scroll bar, border or blinking cursor.
            startXterm(plainXterm() + QStringList{QStringLiteral("-geometry"), QStringLiteral("36x16+60+60"), QStringLiteral("-fs"), QStringLiteral("15")},
                       QStringLiteral("w='oak elm ash fir yew box bay fig lime pine teak'; n=1; while [ $n -le 150 ]; "
                                      "do set -- $w; shift $((n * 7 % 11)); echo \"$1 $n $2$2\"; n=$((n + 1)); done"));
            return;
        case Program::xtermNumbered:
            // Lines that differ only in their numbers, in a scroll-back of 2,000 lines.
            startXterm(plainXterm() + QStringList{QStringLiteral("-geometry"), QStringLiteral("40x30+60+60"), QStringLiteral("-fs"),
                                                  QStringLiteral("12"), QStringLiteral("-sl"), QStringLiteral("2000")},
                       QStringLiteral("seq -f 'Line %g text' 1 400"));
            return;
        case Program::xtermWhole:
            // The same lines in an xterm as it comes, 80 columns wide, the region all of it: its inner border, the
            // blank right of every line, and a shell's prompt with its cursor at the end.
            startXterm({QStringLiteral("-sl"), QStringLiteral("2000"), QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"),
                        QStringLiteral("-fs"), QStringLiteral("12"), QStringLiteral("-geometry"), QStringLiteral("80x30+60+60")},
                       QStringLiteral("seq -f 'Line %g text' 1 400"), QStringLiteral("exec bash --norc"));
            return;
        case Program::xmore: startXmore(); return;
        case Program::tkText:
        case Program::tkTextWithBorder:
        case Program::wideTkText:
        case Program::tkNumberedRows:
        case Program::tkRuns: startTk(); return;
        }
    }
    ~Document()
    {
        process_.closeWriteChannel();
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    std::optional<QRect> region() const { return region_; }
    // Why there is no region, for the failure message: whether the program still runs, and the windows of the
    // display that carry a name, mapped or not.
    QString trouble() const
    {
        const QString state = process_.state() == QProcess::NotRunning
                                  ? QStringLiteral("the program ended (exit %1)").arg(process_.exitCode())
                                  : QStringLiteral("the program runs");
        QStringList named;
        const QString tree = x_.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).value_or(QString());
        for (const QString& line : tree.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1Char('"'))) named.append(line.simplified());
        }
        return state + QStringLiteral("; windows: ") + (named.isEmpty() ? QStringLiteral("none") : named.join(QStringLiteral(" | ")));
    }
    bool horizontal() const { return program_ == Program::wideTkText; }
    Numbering numbering() const
    {
        switch (program_) {
        case Program::wideTkText: return {101, 200};
        case Program::tkRuns: return {1, 48};
        case Program::xtermNumbered:
        case Program::xtermWhole: return {1, 400};
        default: return {1, 150};
        }
    }
    // The lines the view shows at once.
    int linesInView() const { return program_ == Program::xtermNumbered || program_ == Program::xtermWhole ? 30 : 16; }
    // Wheel notches (or scroll-bar clicks) that take the view from its start past its end.
    int notchesToTheEnd() const
    {
        switch (program_) {
        case Program::wideTkText: return 90;
        case Program::xterm: return 36;
        case Program::xtermNumbered:
        case Program::xtermWhole: return 90;
        case Program::xmore: return 60;
        default: return 80;
        }
    }

    // One notch forward at the pointer, as a user's wheel sends it (Tk 8.6 scrolls right on Shift and the
    // wheel); for the Xaw viewer, whose wheel does nothing, a click in its scroll bar.
    void notch() const
    {
        if (program_ == Program::xmore) {
            xdotool({QStringLiteral("mousemove"), QString::number(scrollBar_.x()), QString::number(scrollBar_.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
        } else if (horizontal()) {
            xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("5"),
                     QStringLiteral("keyup"), QStringLiteral("shift")});
        } else {
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
        }
    }

private:
    void xdotool(const QStringList& arguments) const { x_.run(QStringLiteral("xdotool"), arguments); }

    // Black on white, the whole window text: no scroll bar, inner border or window border.
    static QStringList plainXterm()
    {
        return {QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("+sb"), QStringLiteral("-b"), QStringLiteral("0"),
                QStringLiteral("-bw"), QStringLiteral("0"), QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"),
                QStringLiteral("black")};
    }

    // An xterm that prints the lines of `script`, takes its title once they are all there, runs `then`, and is
    // scrolled back to the top; the region is its window.
    void startXterm(QStringList arguments, const QString& script, const QString& then = QStringLiteral("exec sleep 100000"))
    {
        arguments << QStringLiteral("-T") << QStringLiteral("Printing") << QStringLiteral("-e") << QStringLiteral("sh")
                  << QStringLiteral("-c") << script + QStringLiteral("; printf '\\033]2;Numbered scroll-back\\007'; ") + then;
        vesk::test::startWithTest(process_, QStringLiteral("xterm"), arguments);
        const std::optional<QString> window = x_.waitForWindow(QStringLiteral("^Numbered scroll-back$"), std::chrono::minutes(5));
        if (!window) return;
        region_ = x_.windowGeometry(*window);
        if (!region_) return;
        xdotool({QStringLiteral("mousemove"), QString::number(region_->center().x()), QString::number(region_->center().y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("100"), QStringLiteral("--delay"),
                 QStringLiteral("20"), QStringLiteral("4")});
        // A busy xterm takes the last notches well after they were sent.
        if (!x_.settles(*region_, std::chrono::milliseconds(2000), std::chrono::minutes(2))) region_.reset();
    }

    // xmore showing a file of numbered rows in a 20-pixel Courier; the region is its text, between the scroll
    // bar on the left and the one below.
    void startXmore()
    {
        QFile file(folder_.filePath(QStringLiteral("rows.txt")));
        if (!folder_.isValid() || !file.open(QIODevice::WriteOnly)) return;
        for (int n = 1; n <= 150; ++n) file.write(QStringLiteral("Row %1 text\n").arg(n).toUtf8());
        file.close();
        vesk::test::startWithTest(process_, QStringLiteral("xmore"),
                       {QStringLiteral("-xrm"), QStringLiteral("*international: false"), QStringLiteral("-xrm"),
                        QStringLiteral("*font: -adobe-courier-medium-r-normal--20-*-*-*-*-*-iso8859-1"),
                        QStringLiteral("-geometry"), QStringLiteral("500x400+60+60"), file.fileName()});
        const std::optional<QString> window = x_.waitForWindow(QStringLiteral("^xmore$"), std::chrono::minutes(5));
        if (!window) return;
        const std::optional<QRect> frame = x_.windowGeometry(*window);
        if (!frame) return;
        region_ = QRect(frame->left() + 19, frame->top() + 6, 476, 334);
        // A click this far down the scroll bar brings the line there to the top: three lines.
        scrollBar_ = QPoint(frame->left() + 9, frame->top() + 80);
    }

    void startTk()
    {
        const QString mode = program_ == Program::wideTkText       ? QStringLiteral("wide")
                             : program_ == Program::tkTextWithBorder ? QStringLiteral("border")
                             : program_ == Program::tkNumberedRows   ? QStringLiteral("rows")
                             : program_ == Program::tkRuns           ? QStringLiteral("runs")
                                                                     : QStringLiteral("plain");
        vesk::test::startWithTest(process_, QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(tkDocument), mode});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && !process_.canReadLine()) process_.waitForReadyRead(200);
        const QStringList parts = QString::fromUtf8(process_.readLine()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 5 || parts[0] != QLatin1String("ready")) return;
        // With a border the selection takes it in, as a quick drag over the widget does.
        region_ = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }

    const XvfbSession& x_;
    const Program program_;
    QProcess process_;
    QTemporaryDir folder_;
    std::optional<QRect> region_;
    QPoint scrollBar_;
};

// openbox on the session's display, for as long as it lives.
class WindowManager {
public:
    WindowManager(const XvfbSession& x, bool wanted)
        : wanted_(wanted)
    {
        if (!wanted) return;
        process_.setProcessEnvironment(x.environment());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vesk::test::startWithTest(process_, QStringLiteral("openbox"), {});
        // Running once it owns the screen's window-manager selection.
        running_ = waitUntil([&] {
            const std::optional<QString> owner = x.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return owner && owner->contains(QStringLiteral("window id"));
        });
    }
    ~WindowManager()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool ready() const { return !wanted_ || running_; }
    // For a failure message.
    std::string state() const
    {
        if (!wanted_) return "no window manager";
        return process_.state() == QProcess::Running ? "openbox runs" : "openbox ended";
    }

private:
    const bool wanted_;
    QProcess process_;
    bool running_ = false;
};

// The text lines that text recognition reads in a picture, on a white margin: it misses words that touch the
// picture's edge (an xterm's first column). Bar codes are not looked for: a column of equal words can pass for
// one.
QStringList readLines(const QImage& picture)
{
    QImage page(picture.size() + QSize(40, 40), QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(QPoint(20, 20), picture);
    painter.end();
    return vesk::TextLineReader::read(page);
}

// The bands of a vertical capture between rows of background only (a border at the sides aside), top to
// bottom: one band a line of text where lines are apart. Read whole, lines of equal words ("Line 7 text")
// line up into columns that text recognition reads one column at a time.
QList<QImage> textBands(const QImage& capture)
{
    const QImage image = capture.convertToFormat(QImage::Format_RGB32);
    const int inset = std::min(4, image.width() / 4);
    const auto blank = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        return std::all_of(row + inset, row + image.width() - inset, [&](QRgb pixel) { return pixel == row[inset]; });
    };
    QList<QImage> bands;
    int top = -1;
    for (int y = 0; y <= image.height(); ++y) {
        const bool ink = y < image.height() && !blank(y);
        if (ink && top < 0) top = y;
        if (!ink && top >= 0) {
            bands.append(image.copy(0, top, image.width(), y - top));
            top = -1;
        }
    }
    return bands;
}

// The first number of each recognised line (vertical), or the three-digit numbers of the first recognised
// line (horizontal), in reading order.
QList<int> recognisedNumbers(const QImage& capture, bool horizontal)
{
    QList<int> numbers;
    if (horizontal) {
        const QStringList lines = readLines(capture);
        if (lines.isEmpty()) return numbers;
        static const QRegularExpression number(QStringLiteral("\\b(\\d{3})\\b"));
        for (const QRegularExpressionMatch& match : number.globalMatch(lines.first())) numbers.append(match.captured(1).toInt());
        return numbers;
    }
    // A line is a word and its number: the xterm's cursor block alone reads as a stray letter or digit.
    static const QRegularExpression leading(QStringLiteral("\\b[A-Za-z]{3,4}\\s+(\\d+)\\b"));
    for (const QImage& band : textBands(capture)) {
        for (const QString& line : readLines(band)) {
            const QRegularExpressionMatch match = leading.match(line);
            if (match.hasMatch()) numbers.append(match.captured(1).toInt());
        }
    }
    return numbers;
}

QList<int> range(Numbering numbering)
{
    QList<int> numbers;
    for (int n = numbering.first; n <= numbering.last; ++n) numbers.append(n);
    return numbers;
}

// The real vesk on the session's display, driven as a user drives it.
class Vesk {
public:
    // `cores`: taskset's list of the cores Vesk may run on; empty for all.
    explicit Vesk(const XvfbSession& x, const QString& cores = {})
        : x_(x)
    {
        // The default shortcuts, and Ctrl+Shift+Super+7 for a horizontal capture.
        vesk::ShortcutManager::Map shortcuts = vesk::ShortcutManager::defaults();
        shortcuts[vesk::CaptureAction::scrollHorizontal] = vesk::CaptureShortcut{
            26, vesk::CaptureShortcut::control | vesk::CaptureShortcut::shift | vesk::CaptureShortcut::command,
            QStringLiteral("7")};
        const QJsonObject settings{
            {QStringLiteral("captureShortcuts"),
             QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(vesk::ShortcutManager::encode(shortcuts).toBase64())}}},
            {QStringLiteral("allInOneShortcutIntroduced"), true}};
        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        QFile file(folder + QStringLiteral("/defaults.json"));
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)) return;
        file.write(QJsonDocument(settings).toJson());
        file.close();
        started_ = x.startVesk(process_, {}, std::nullopt, cores) && x.waitForWindow(QStringLiteral("^Vesk$")).has_value();
    }
    ~Vesk()
    {
        process_.terminate();
        if (!vesk::test::ended(process_)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool started() const { return started_; }

    // Starts a scrolling capture from its shortcut and drags the region; answers the controls panel.
    std::optional<QString> selectRegion(const QRect& region, bool horizontal) const
    {
        if (!release(region, horizontal)) return std::nullopt;
        return x_.waitForWindow(QStringLiteral("Scrolling capture$"));
    }

    // Starts a scrolling capture from its shortcut, drags the region and lets go; false when no selection
    // showed.
    bool release(const QRect& region, bool horizontal) const
    {
        std::optional<QString> selector;
        const QString shortcut = horizontal ? QStringLiteral("ctrl+shift+super+7") : QStringLiteral("ctrl+shift+super+6");
        for (int attempt = 0; attempt < 30 && !selector; ++attempt) {
            xdotool({QStringLiteral("key"), shortcut});
            selector = x_.waitForWindow(QStringLiteral("^Capture area$"), std::chrono::milliseconds(1000));
        }
        if (!selector) return false;
        moveTo(region.topLeft());
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        moveTo(region.center());
        moveTo(region.topLeft() + QPoint(region.width(), region.height()));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        return true;
    }

    // Waits until the selection is off the screen, from when the wheel reaches the document; asked again at
    // once, so that little time passes between the two.
    bool selectionGone() const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000) {
            if (!x_.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Capture area$")})) {
                return true;
            }
        }
        return false;
    }

    // Stops Vesk where it stands, or lets it go on, as a machine too busy to run it for a while would.
    void hold(bool held) const { ::kill(pid_t(process_.processId()), held ? SIGSTOP : SIGCONT); }

    // Clicks the panel's first button, which begins its row of buttons below the header, the status line and
    // a divider, and waits until automatic scrolling stops: the button reads "Auto-scroll", then "Pause" while
    // automatic scrolling runs, then something else. A loaded machine takes a step only every few seconds,
    // so a view that has not moved for a while has not necessarily reached its end.
    bool autoScrollUntilItStops(const QString& panel) const
    {
        const std::optional<QRect> frame = x_.windowGeometry(panel);
        if (!frame) return false;
        const QRect button(frame->left() + 18, frame->top() + 122, 90, 36);
        const QImage idle = x_.grab(button);
        moveTo(button.center());
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        moveTo(QPoint(0, 0)); // no hover look on the button
        if (!waitUntil([&] { return x_.grab(button) != idle; }, 60000)) return false;
        // Past the pressed look: a view that cannot be scrolled stops automatic scrolling within a second.
        QThread::msleep(300);
        const QImage running = x_.grab(button);
        // A busy machine may look only once it has stopped: the button then offers to resume, or to retry.
        const QString offered = readLines(running).join(QLatin1Char(' '));
        if (offered.contains(QStringLiteral("Resume")) || offered.contains(QStringLiteral("Retry"))) return true;
        return waitUntil([&] { const QImage now = x_.grab(button); return now != running && now != idle; }, 400000);
    }

    // Whether the panel shows the words, read by text recognition, whatever lines they wrap over.
    bool says(const QString& panel, const QString& words) const
    {
        const std::optional<QRect> frame = x_.windowGeometry(panel);
        if (!frame) return false;
        const QString text = readLines(x_.grab(*frame)).join(QLatin1Char(' ')).simplified();
        return text.contains(words);
    }

    // Return in the panel is Done; answers the capture it added.
    std::optional<vesk::CaptureItem> done(const QString& panel) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        std::optional<vesk::CaptureItem> added;
        waitUntil([&] {
            const QList<vesk::CaptureItem> items = x_.library();
            if (!items.isEmpty()) added = items.first();
            return added.has_value();
        });
        return added;
    }

    void moveTo(QPoint point) const
    {
        xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    }

private:
    void xdotool(const QStringList& arguments) const { x_.run(QStringLiteral("xdotool"), arguments); }

    const XvfbSession& x_;
    QProcess process_;
    bool started_ = false;
};

// The case's document shown on its own display, under a window manager where the case wants one.
class ScrollingDocuments : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        windowManager.emplace(x, testCase.windowManager);
        ASSERT_TRUE(windowManager->ready()) << "openbox did not start";
        document.emplace(x, testCase.program);
        region = document->region();
        ASSERT_TRUE(region) << "the document did not show: " << document->trouble().toStdString() << "; " << windowManager->state();
        opening = x.grab(*region);
    }

    const Case& testCase = GetParam();
    XvfbSession x{QStringLiteral("1280x800x24")};
    std::optional<WindowManager> windowManager;
    std::optional<Document> document;
    std::optional<QRect> region;
    // What the region showed before any scrolling.
    QImage opening;
};

} // namespace

TEST_P(ScrollingDocuments, TheCaptureHoldsEveryLineFromTheFirstShownToTheEndOnceAndInOrder)
{
    Vesk vesk(x);
    ASSERT_TRUE(vesk.started());

    // Across: a horizontal capture of a view that only scrolls vertically.
    const bool across = testCase.scrolling == Scrolling::automaticAcross;
    const bool horizontal = document->horizontal() || across;
    const std::optional<QString> panel = vesk.selectRegion(*region, horizontal);
    ASSERT_TRUE(panel) << "the scrolling capture panel did not show";
    if (testCase.scrolling == Scrolling::wheel || testCase.scrolling == Scrolling::scrollBar) {
        vesk.moveTo(region->center());
        // Slower than the frames are taken, as a user reads along.
        for (int notch = 0; notch < document->notchesToTheEnd(); ++notch) {
            document->notch();
            QThread::msleep(250);
        }
    } else {
        QThread::msleep(500);
        ASSERT_TRUE(vesk.autoScrollUntilItStops(*panel)) << "automatic scrolling did not start and stop";
    }
    if (across) {
        // A view that was slow to show the step may first stop with another sentence.
        EXPECT_TRUE(waitUntil([&] { return vesk.says(*panel, QStringLiteral("Automatic scrolling is unavailable for this view.")); },
                              400000));
    }
    // The end: the view stays still.
    ASSERT_TRUE(x.settles(*region, std::chrono::milliseconds(4000), std::chrono::seconds(120)));
    // Looked at before Done: Vesk's own windows come back over the region after it.
    const QImage end = x.grab(*region);
    const std::optional<vesk::CaptureItem> added = vesk.done(*panel);
    ASSERT_TRUE(added) << "no capture was added";

    const QImage capture(QDir(x.libraryFolder()).filePath(added->filename));
    ASSERT_FALSE(capture.isNull());
    Numbering expected = document->numbering();
    if (across) {
        // The step that scrolled down was undone: one screen, and the view as it was.
        EXPECT_EQ(capture.size(), region->size());
        EXPECT_TRUE(vesk::test::samePixels(end, opening)) << "the view was not scrolled back";
        expected.last = expected.first + document->linesInView() - 1;
    } else {
        const int along = horizontal ? capture.width() : capture.height();
        EXPECT_EQ(horizontal ? capture.height() : capture.width(), horizontal ? region->height() : region->width());
        EXPECT_GT(along, 4 * (horizontal ? region->width() : region->height()));
    }
    const QList<int> numbers = recognisedNumbers(capture, document->horizontal());
    QStringList read;
    for (const int number : numbers) read.append(QString::number(number));
    EXPECT_EQ(numbers, range(expected))
        << capture.width() << " x " << capture.height() << ": " << read.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ByWheelAndAutomatically, ScrollingDocuments,
    ::testing::Values(Case{"TkTextByWheel", Program::tkText, Scrolling::wheel},
                      Case{"TkTextAutomatically", Program::tkText, Scrolling::automatic},
                      Case{"TkTextWithItsBorderByWheel", Program::tkTextWithBorder, Scrolling::wheel},
                      Case{"TkTextWithItsBorderAutomatically", Program::tkTextWithBorder, Scrolling::automatic},
                      Case{"XtermScrollBackByWheel", Program::xterm, Scrolling::wheel},
                      Case{"XtermScrollBackAutomatically", Program::xterm, Scrolling::automatic},
                      Case{"WideTkTextByWheel", Program::wideTkText, Scrolling::wheel},
                      Case{"WideTkTextAutomatically", Program::wideTkText, Scrolling::automatic},
                      // Lines that differ only in their numbers, under a window manager.
                      Case{"XtermNumberedLinesByWheel", Program::xtermNumbered, Scrolling::wheel, true},
                      Case{"XtermNumberedLinesAutomatically", Program::xtermNumbered, Scrolling::automatic, true},
                      // The same lines across an xterm's whole width, mostly blank right of the text.
                      Case{"XtermWholeTextAreaByWheel", Program::xtermWhole, Scrolling::wheel, true},
                      Case{"XtermWholeTextAreaAutomatically", Program::xtermWhole, Scrolling::automatic, true},
                      Case{"TkNumberedRowsByWheel", Program::tkNumberedRows, Scrolling::wheel, true},
                      Case{"TkNumberedRowsAutomatically", Program::tkNumberedRows, Scrolling::automatic, true},
                      Case{"XmoreByItsScrollBar", Program::xmore, Scrolling::scrollBar, true},
                      // Runs of equal rules and of blank lines between the numbered rows.
                      Case{"TkRunsOfEqualAndBlankLinesByWheel", Program::tkRuns, Scrolling::wheel, true},
                      Case{"TkRunsOfEqualAndBlankLinesAutomatically", Program::tkRuns, Scrolling::automatic, true},
                      // Shift and the wheel scroll an xterm down: the step is undone, automatic scrolling refused.
                      Case{"XtermHorizontallyAutomatically", Program::xtermNumbered, Scrolling::automaticAcross, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// On a busy machine the first frame comes well after the selection's release, and a user who scrolls at once
// has moved the view by then. Vesk shares its core with a CPU load, and is held still from the release until
// the first notches have scrolled the view, as a machine busier still would hold it: the capture holds the lines
// the region showed at the release and everything scrolled after them.
class ScrollingDocumentsOnABusyMachine : public ScrollingDocuments {};

TEST_P(ScrollingDocumentsOnABusyMachine, NotchesTurnedBeforeTheFirstFrameCostNoLines)
{
    const QString cores = vesk::test::ownCores(1);
    const vesk::test::CpuLoad load(cores, 2);
    ASSERT_TRUE(load.running()) << "stress-ng did not start";
    Vesk vesk(x, cores);
    ASSERT_TRUE(vesk.started());

    ASSERT_TRUE(vesk.release(*region, false)) << "the selection did not show";
    ASSERT_TRUE(vesk.selectionGone()) << "the selection stayed on the screen";
    vesk.hold(true);
    vesk.moveTo(region->center());
    constexpr int early = 2;
    for (int notch = 0; notch < early; ++notch) document->notch();
    const bool settled = x.settles(*region, std::chrono::milliseconds(1000), std::chrono::seconds(60));
    const bool moved = !vesk::test::samePixels(x.grab(*region), opening);
    vesk.hold(false);
    ASSERT_TRUE(settled && moved) << "the first notches did not scroll the document";

    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("Scrolling capture$"));
    ASSERT_TRUE(panel) << "the scrolling capture panel did not show";
    for (int notch = early; notch < document->notchesToTheEnd(); ++notch) {
        document->notch();
        QThread::msleep(250);
    }
    ASSERT_TRUE(x.settles(*region, std::chrono::milliseconds(4000), std::chrono::seconds(120)));
    const std::optional<vesk::CaptureItem> added = vesk.done(*panel);
    ASSERT_TRUE(added) << "no capture was added";

    const QImage capture(QDir(x.libraryFolder()).filePath(added->filename));
    ASSERT_FALSE(capture.isNull());
    const QList<int> numbers = recognisedNumbers(capture, false);
    QStringList read;
    for (const int number : numbers) read.append(QString::number(number));
    EXPECT_EQ(numbers, range(document->numbering()))
        << capture.width() << " x " << capture.height() << ": " << read.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ByWheelRightAfterTheRelease, ScrollingDocumentsOnABusyMachine,
    ::testing::Values(Case{"WholeXterm", Program::xtermWhole, Scrolling::wheel, true},
                      Case{"TkText", Program::tkText, Scrolling::wheel}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScrollingDocumentUnderAPin, ThePinKeepsItsOpacityAndItsSavedLayoutWhileTheCaptureScrollsTheDocumentBelow)
{
    XvfbSession x(QStringLiteral("1280x800x24"));
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    Document document(x, Program::tkText);
    const std::optional<QRect> region = document.region();
    ASSERT_TRUE(region) << "the document did not show: " << document.trouble().toStdString();

    // A pin over the middle of the region, where automatic steps scroll, saved before Vesk starts.
    const QRect pinned(region->center() - QPoint(100, 60), QSize(200, 120));
    const QString index = vesk::test::savePin(x, QStringLiteral("Pinned note"), pinned, 800, QColor(QStringLiteral("#e0a030")));
    ASSERT_FALSE(index.isEmpty());

    Vesk vesk(x);
    ASSERT_TRUE(vesk.started());
    const std::optional<QString> pinWindow = x.waitForWindow(QStringLiteral("^Pinned note$"));
    ASSERT_TRUE(pinWindow) << "the pin did not show";
    QThread::msleep(2000); // a layout fitted to the display at start is saved by now
    const auto saved = [&] {
        QFile file(index);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = saved();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_DOUBLE_EQ(vesk::PinSession::fromJson(before).pins.value(0).opacity, 1.0);

    const std::optional<QString> panel = vesk.selectRegion(*region, false);
    ASSERT_TRUE(panel) << "the scrolling capture panel did not show";
    QThread::msleep(500);
    ASSERT_TRUE(vesk.autoScrollUntilItStops(*panel)) << "automatic scrolling did not start and stop";
    ASSERT_TRUE(x.settles(*region, std::chrono::milliseconds(4000), std::chrono::seconds(120)));
    const std::optional<vesk::CaptureItem> added = vesk.done(*panel);
    ASSERT_TRUE(added) << "no capture was added";

    // The pin never took a step: the whole document scrolled below it, and it is back, unchanged.
    const QImage capture(QDir(x.libraryFolder()).filePath(added->filename));
    EXPECT_EQ(recognisedNumbers(capture, false), range(document.numbering()));
    EXPECT_TRUE(waitUntil([&] { return x.windowGeometry(*pinWindow) == pinned; })) << "the pin did not come back";
    QThread::msleep(2000);
    EXPECT_EQ(saved(), before);
}
