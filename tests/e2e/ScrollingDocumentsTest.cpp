// Scrolling captures in the real vesk of documents that other programs show (a Tk text, an xterm), scrolled
// with the wheel and automatically: the saved capture, read back by text recognition, holds every numbered
// line from the first one shown to the end of the document, each once and in order. A pin over the region
// keeps its opacity and its saved layout through a capture, and the capture runs under it.
#include "app/ShortcutManager.h"
#include "library/CaptureItem.h"
#include "pins/PinSession.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/SavedPin.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

enum class Program { tkText, tkTextWithBorder, xterm, wideTkText };
enum class Scrolling { wheel, automatic };

struct Case {
    const char* name;
    Program program;
    Scrolling scrolling;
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
else:
    for n in range(1, 151):
        text.insert("end", "%s %d %s\n" % (words[(n * 7) % 11], n, words[(n * 3) % 11] * (1 + n % 3)))
text.configure(state="disabled")
text.pack()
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
        if (program == Program::xterm) {
            // Numbered lines in the scroll-back, viewed from the top; no scroll bar, border or blinking cursor.
            // The window takes its title once every line is printed, so the view goes up over the whole text.
            process_.start(QStringLiteral("xterm"),
                           {QStringLiteral("-geometry"), QStringLiteral("36x16+60+60"), QStringLiteral("-fa"),
                            QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("15"),
                            QStringLiteral("+sb"), QStringLiteral("-b"), QStringLiteral("0"), QStringLiteral("-bw"),
                            QStringLiteral("0"), QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"),
                            QStringLiteral("black"), QStringLiteral("-sl"), QStringLiteral("1000"), QStringLiteral("-T"),
                            QStringLiteral("Printing"), QStringLiteral("-e"), QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("w='oak elm ash fir yew box bay fig lime pine teak'; n=1; while [ $n -le 150 ]; "
                                           "do set -- $w; shift $((n * 7 % 11)); echo \"$1 $n $2$2\"; n=$((n + 1)); done; "
                                           "printf '\\033]2;Numbered scroll-back\\007'; exec sleep 100000")});
            const std::optional<QString> window = x.waitForWindow(QStringLiteral("^Numbered scroll-back$"));
            if (!window) return;
            // The whole window is text.
            region_ = x.windowGeometry(*window);
            if (!region_) return;
            xdotool({QStringLiteral("mousemove"), QString::number(region_->center().x()), QString::number(region_->center().y())});
            xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("60"), QStringLiteral("--delay"),
                     QStringLiteral("20"), QStringLiteral("4")});
            return;
        }
        const QString mode = program == Program::wideTkText ? QStringLiteral("wide")
                             : program == Program::tkTextWithBorder ? QStringLiteral("border")
                                                                     : QStringLiteral("plain");
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(tkDocument), mode});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && !process_.canReadLine()) process_.waitForReadyRead(200);
        const QStringList parts = QString::fromUtf8(process_.readLine()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 5 || parts[0] != QLatin1String("ready")) return;
        const QRect widget(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
        // With a border the selection takes it in, as a quick drag over the widget does.
        region_ = widget;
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
    bool horizontal() const { return program_ == Program::wideTkText; }
    Numbering numbering() const { return horizontal() ? Numbering{101, 200} : Numbering{1, 150}; }
    // Wheel notches that take the view from its start past its end.
    int notchesToTheEnd() const { return horizontal() ? 90 : program_ == Program::xterm ? 36 : 80; }

    // One notch forward at the pointer, as a user's wheel sends it (Tk 8.6 scrolls right on Shift and the wheel).
    void notch() const
    {
        if (horizontal()) {
            xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("5"),
                     QStringLiteral("keyup"), QStringLiteral("shift")});
        } else {
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
        }
    }

private:
    void xdotool(const QStringList& arguments) const { x_.run(QStringLiteral("xdotool"), arguments); }

    const XvfbSession& x_;
    const Program program_;
    QProcess process_;
    std::optional<QRect> region_;
};

// The first number of each recognised line (vertical), or the three-digit numbers of the first recognised
// line (horizontal), in reading order.
QList<int> recognisedNumbers(const QImage& capture, bool horizontal)
{
    const QStringList lines = vesk::OnDeviceRecognizer().recognize(capture).lines;
    QList<int> numbers;
    if (horizontal) {
        if (lines.isEmpty()) return numbers;
        static const QRegularExpression number(QStringLiteral("\\b(\\d{3})\\b"));
        for (const QRegularExpressionMatch& match : number.globalMatch(lines.first())) numbers.append(match.captured(1).toInt());
        return numbers;
    }
    // A line is a word and its number: the xterm's cursor block alone reads as a stray letter or digit.
    static const QRegularExpression leading(QStringLiteral("\\b[A-Za-z]{3,4}\\s+(\\d+)\\b"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = leading.match(line);
        if (match.hasMatch()) numbers.append(match.captured(1).toInt());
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
    explicit Vesk(const XvfbSession& x)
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
        started_ = x.startVesk(process_) && x.waitForWindow(QStringLiteral("^Vesk$")).has_value();
    }
    ~Vesk()
    {
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool started() const { return started_; }

    // Starts a scrolling capture from its shortcut and drags the region; answers the controls panel.
    std::optional<QString> selectRegion(const QRect& region, bool horizontal) const
    {
        std::optional<QString> selector;
        const QString shortcut = horizontal ? QStringLiteral("ctrl+shift+super+7") : QStringLiteral("ctrl+shift+super+6");
        for (int attempt = 0; attempt < 30 && !selector; ++attempt) {
            xdotool({QStringLiteral("key"), shortcut});
            selector = x_.waitForWindow(QStringLiteral("^Capture area$"), std::chrono::milliseconds(1000));
        }
        if (!selector) return std::nullopt;
        moveTo(region.topLeft());
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        moveTo(region.center());
        moveTo(region.topLeft() + QPoint(region.width(), region.height()));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        return x_.waitForWindow(QStringLiteral("Scrolling capture$"));
    }

    // The panel's first button (Auto-scroll) begins its row of buttons, below the header, the status line
    // and a divider.
    void autoScroll(const QString& panel) const
    {
        const std::optional<QRect> frame = x_.windowGeometry(panel);
        if (!frame) return;
        moveTo(QPoint(frame->left() + 18 + 40, frame->top() + 140));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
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

class ScrollingDocuments : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ScrollingDocuments, TheCaptureHoldsEveryLineFromTheFirstShownToTheEndOnceAndInOrder)
{
    const Case& testCase = GetParam();
    XvfbSession x(QStringLiteral("1280x800x24"));
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    Document document(x, testCase.program);
    const std::optional<QRect> region = document.region();
    ASSERT_TRUE(region) << "the document did not show";
    Vesk vesk(x);
    ASSERT_TRUE(vesk.started());

    const std::optional<QString> panel = vesk.selectRegion(*region, document.horizontal());
    ASSERT_TRUE(panel) << "the scrolling capture panel did not show";
    if (testCase.scrolling == Scrolling::wheel) {
        vesk.moveTo(region->center());
        // Slower than the frames are taken, as a user reads along.
        for (int notch = 0; notch < document.notchesToTheEnd(); ++notch) {
            document.notch();
            QThread::msleep(250);
        }
    } else {
        QThread::msleep(500);
        vesk.autoScroll(*panel);
    }
    // The end: the view stays still long enough for automatic scrolling to give up.
    ASSERT_TRUE(x.settles(*region, std::chrono::milliseconds(4000), std::chrono::seconds(120)));
    const std::optional<vesk::CaptureItem> added = vesk.done(*panel);
    ASSERT_TRUE(added) << "no capture was added";

    const QImage capture(QDir(x.libraryFolder()).filePath(added->filename));
    ASSERT_FALSE(capture.isNull());
    const int along = document.horizontal() ? capture.width() : capture.height();
    const int across = document.horizontal() ? capture.height() : capture.width();
    EXPECT_EQ(across, document.horizontal() ? region->height() : region->width());
    EXPECT_GT(along, 4 * (document.horizontal() ? region->width() : region->height()));
    const QList<int> numbers = recognisedNumbers(capture, document.horizontal());
    QStringList read;
    for (const int number : numbers) read.append(QString::number(number));
    EXPECT_EQ(numbers, range(document.numbering()))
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
                      Case{"WideTkTextAutomatically", Program::wideTkText, Scrolling::automatic}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScrollingDocumentUnderAPin, ThePinKeepsItsOpacityAndItsSavedLayoutWhileTheCaptureScrollsTheDocumentBelow)
{
    XvfbSession x(QStringLiteral("1280x800x24"));
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    Document document(x, Program::tkText);
    const std::optional<QRect> region = document.region();
    ASSERT_TRUE(region) << "the document did not show";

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
    vesk.autoScroll(*panel);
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
