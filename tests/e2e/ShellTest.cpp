// The real vesk binary under a private Xvfb: the test canvas, quitting, and a second launch.
#include "library/CaptureItem.h"
#include "support/ChildProcess.h"
#include "support/CpuLoad.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>

using vesk::test::XvfbSession;

namespace {

// Waits until the library index satisfies the condition.
bool waitForLibrary(const XvfbSession& x, const std::function<bool(const QList<vesk::CaptureItem>&)>& condition)
{
    return vesk::test::waitUntil([&] { return condition(x.library()); }, 15000);
}

void start(QProcess& vesk, const XvfbSession& x, const QStringList& arguments)
{
    ASSERT_TRUE(x.startVesk(vesk, arguments));
}

// The resident memory of a process, in MiB; 0 when it cannot be read.
qint64 residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return 0;
}

// A bound on resident memory, with what AddressSanitizer holds on top in a sanitizer build: the freed memory it
// keeps out of use to catch late uses (its quarantine, 256 MiB unless ASAN_OPTIONS sets quarantine_size_mb), and
// its shadow, an eighth of the memory it watches.
qint64 residentBoundMiB(qint64 bound)
{
#if defined(__SANITIZE_ADDRESS__)
    qint64 quarantine = 256;
    const QRegularExpression setting(QStringLiteral("(?:^|:)quarantine_size_mb=(\\d+)"));
    if (const auto match = setting.match(qEnvironmentVariable("ASAN_OPTIONS")); match.hasMatch()) {
        quarantine = match.captured(1).toLongLong();
    }
    return (bound + quarantine) * 9 / 8;
#else
    return bound;
#endif
}

// A launch whose output the test reads, run in the folder.
std::unique_ptr<QProcess> launch(const XvfbSession& x, const QString& folder, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(x.environment());
    process->setWorkingDirectory(folder);
    process->start(vesk::test::builtProgram(QStringLiteral("vesk")), arguments);
    return process;
}

// Vesk running on the session's display with its library window up.
void startShown(QProcess& vesk, const XvfbSession& x)
{
    ASSERT_TRUE(x.isRunning());
    start(vesk, x, {});
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
}

void stop(QProcess& vesk)
{
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitCode(), 0);
}

} // namespace

TEST(Shell, SmokeFixtureOpensTheCanvasAndCtrlQQuits)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    start(vesk, x, {QStringLiteral("--smoke-fixture"), QStringLiteral("--smoke-fixture")});

    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    const auto editor = x.waitForWindow(QStringLiteral("^Vesk test canvas$"));
    ASSERT_TRUE(editor.has_value());
    ASSERT_TRUE(waitForLibrary(x, [](const auto& items) { return !items.isEmpty(); }));
    const auto items = x.library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Vesk test canvas"));
    EXPECT_EQ(items[0].width, 1200);
    EXPECT_EQ(items[0].height, 760);

    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *editor});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("ctrl+q")});
    ASSERT_TRUE(vesk::test::ended(vesk)) << "Ctrl+Q did not quit";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(x.environment().value(QStringLiteral("XDG_CONFIG_HOME")))
                                  .filePath(QStringLiteral("Vesk/defaults.json"))));
}

TEST(Shell, AnOptionThatOnlyLooksLikeTheFixtureAddsNothing)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    start(vesk, x, {QStringLiteral("--smoke-fixtures"), QStringLiteral("--smoke")});
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    stop(vesk);
    EXPECT_TRUE(x.library().isEmpty());
}

TEST(Shell, ASecondLaunchHandsItsFileToTheRunningVesk)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));

    QTemporaryDir folder;
    const auto image = folder.filePath(QStringLiteral("handed over.png"));
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(image));

    QProcess second;
    start(second, x, {image});
    // Well inside the 15 s a launch waits for an answer that never comes, with room for a loaded machine.
    ASSERT_TRUE(vesk::test::ended(second)) << "the second launch kept running";
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(waitForLibrary(x, [](const auto& items) {
        return items.size() == 1 && items[0].title == QStringLiteral("handed over") && items[0].width == 64;
    }));
    stop(first);
}

// A second Vesk that cannot reach the first (another session's runtime folder) finds the library in use: it says
// so and stops, and the first one's save under way stays where it is.
TEST(Shell, ASecondVeskOnTheSameLibrarySaysSoAndStopsWithoutTouchingIt)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));
    const QDir library(x.libraryFolder());
    const QString staged = library.filePath(QStringLiteral(".pending-save/proposed/new.png"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(staged).path()));
    QFile file(staged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("N");
    file.close();

    QTemporaryDir runtime;
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess second;
    second.setProcessEnvironment(environment);
    vesk::test::startWithTest(second, vesk::test::builtProgram(QStringLiteral("vesk")));
    QString alert;
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        const auto found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                           QString::number(second.processId())});
        alert = found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0) : QString();
        return !alert.isEmpty() || second.state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_FALSE(alert.isEmpty()) << "the second Vesk showed nothing";
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), alert});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), alert, QStringLiteral("Return")});
    ASSERT_TRUE(vesk::test::ended(second)) << "the second Vesk did not stop";
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError())
                    .contains(QStringLiteral("Another Vesk is already using the library at %1,").arg(library.path())));
    EXPECT_TRUE(QFile::exists(staged));
    EXPECT_FALSE(library.exists(QStringLiteral("Recovery")));
    ASSERT_TRUE(QDir(library.filePath(QStringLiteral(".pending-save"))).removeRecursively());
    stop(first);
}

TEST(Shell, HandOffsAreTakenWholeOrRefusedOutLoudAndAPipeBlocksNothing)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));

    QTemporaryDir folder;
    const auto pipe = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto image = folder.filePath(QStringLiteral("after the pipe.png"));
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::cyan);
    ASSERT_TRUE(picture.save(image));
    // A pipe first, then more than 64 KiB of ordinary paths, then a real picture.
    QStringList arguments{pipe};
    for (int index = 0; index < 600; ++index) {
        arguments.append(folder.filePath(QStringLiteral("Screenshots from the summer trip/missing screenshot number %1.png").arg(index)));
    }
    arguments.append(image);

    QProcess second;
    start(second, x, arguments);
    ASSERT_TRUE(vesk::test::ended(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForLibrary(x, [](const auto& items) {
        return items.size() == 1 && items[0].title == QStringLiteral("after the pipe");
    })) << "the running Vesk hung on the pipe or lost the hand-off";

    // More files than one hand-off takes: the launch says so and fails.
    QProcess third;
    third.setProcessEnvironment(x.environment());
    vesk::test::startWithTest(third, vesk::test::builtProgram(QStringLiteral("vesk")), QStringList(10001, QStringLiteral("/x.png")));
    ASSERT_TRUE(vesk::test::ended(third));
    EXPECT_EQ(third.exitCode(), 1);
    EXPECT_TRUE(third.readAllStandardError().contains("Vesk is running but did not take these files: there were too many at once. Open fewer files at a time."));
    stop(first);
}

TEST(Shell, ManyFilesHandedOverKeepVeskAnsweringWithinBoundedMemoryAndAQuitStopsThem)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));

    // 2,000 small pictures, as a file manager hands over a folder's selection.
    QTemporaryDir folder;
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("img0000.png"))));
    QStringList names{QStringLiteral("img0000.png")};
    for (int index = 1; index < 2000; ++index) {
        names.append(QStringLiteral("img%1.png").arg(index, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::copy(folder.filePath(names.first()), folder.filePath(names.last())));
    }
    // A launch gives up, and fails, when the running Vesk has not answered within its 15 s.
    const auto handing = launch(x, folder.path(), names);
    ASSERT_TRUE(handing->waitForFinished(-1));
    EXPECT_EQ(handing->exitCode(), 0) << "the hand-off was not answered";
    ASSERT_TRUE(vesk::test::waitUntil([&] { return x.library().size() >= 10; }, vesk::test::withoutDeadline));

    // While it adds, Vesk answers another launch, holds a few editors and bounded memory.
    const auto again = launch(x, folder.path(), {});
    ASSERT_TRUE(again->waitForFinished(-1));
    EXPECT_EQ(again->exitCode(), 0) << "a launch during the adding was not answered";
    qint64 largest = 0;
    for (int sample = 0; sample < 20; ++sample) {
        largest = std::max(largest, residentMiB(first.processId()));
        QThread::msleep(100);
    }
    EXPECT_LT(largest, residentBoundMiB(700)) << "MiB resident while adding";
    const auto editors = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), QStringLiteral("^img[0-9]+$")});
    EXPECT_LE(editors.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);

    // A quit ends the adding after the file in hand: every record has its picture and no picture is left over.
    first.terminate();
    ASSERT_TRUE(vesk::test::ended(first)) << "SIGTERM was not heard while adding";
    EXPECT_EQ(first.exitCode(), 0);
    const auto items = x.library();
    EXPECT_GE(items.size(), 10);
    const QDir library(x.libraryFolder());
    for (const auto& item : items) EXPECT_TRUE(library.exists(item.filename)) << item.filename.toStdString();
    EXPECT_EQ(library.entryList({QStringLiteral("*.png")}, QDir::Files).size(), items.size());
    // The files left out are named at the next start.
    ASSERT_LT(items.size(), 2000);
    QFile notice(library.filePath(QStringLiteral("Recovery/.quit-notice")));
    ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(notice.readAll()),
              QStringLiteral("Vesk quit before it added %1 of the opened files to the library, from \"%2\" on; open them "
                             "again to add them.")
                  .arg(2000 - items.size())
                  .arg(names.at(items.size())));
}

// On cores kept busy, where a capture's text is never read, the pictures waiting for it hold back nothing the
// user opens: a file opened after two large ones is in the library and in its editor while the load goes on.
TEST(Shell, AFileOpenedWhileTextWaitsForIdleCoresGoesInAndOpens)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const QString cores = vesk::test::ownCores(1);
    const vesk::test::CpuLoad load(cores, 2);
    ASSERT_TRUE(load.running());
    QProcess first;
    ASSERT_TRUE(x.startVesk(first, {}, std::nullopt, cores));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());

    // Two pictures whose text waits, larger together than any backlog kept in memory would be.
    QTemporaryDir folder;
    QImage large(6000, 6000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    for (const QString& name : {QStringLiteral("large one.png"), QStringLiteral("large two.png")}) {
        ASSERT_TRUE(large.save(folder.filePath(name)));
    }
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::magenta);
    ASSERT_TRUE(small.save(folder.filePath(QStringLiteral("opened.png"))));

    const auto handing = launch(x, folder.path(), {QStringLiteral("large one.png"), QStringLiteral("large two.png")});
    ASSERT_TRUE(handing->waitForFinished(-1));
    ASSERT_TRUE(vesk::test::waitUntil([&] { return x.library().size() == 2; }, vesk::test::withoutDeadline));

    const auto opening = launch(x, folder.path(), {QStringLiteral("opened.png")});
    ASSERT_TRUE(opening->waitForFinished(-1));
    EXPECT_EQ(opening->exitCode(), 0);
    ASSERT_TRUE(vesk::test::waitUntil([&] { return x.library().size() == 3; }, 60000)) << "the opened file waited";
    EXPECT_EQ(x.library().first().title, QStringLiteral("opened"));
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^opened$"), std::chrono::seconds(60))) << "no editor for the opened file";
    ASSERT_TRUE(load.running()) << "the load ended before the file was in";
    stop(first);
}

TEST(Shell, CommandLineNamesAreFilesWhenTheyExistAndTheRestIsRefusedOutLoud)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a:")));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    for (const char* name : {"--dash.png", "--after.png", "a:/b.png"}) ASSERT_TRUE(picture.save(folder.filePath(QString::fromLatin1(name)), "PNG"));

    const struct {
        QStringList arguments;
        int exitCode;
        QStringList said;
    } launches[] = {
        {{QStringLiteral("--dash.png"), QStringLiteral("a://b.png")}, 0, {}},
        {{QStringLiteral("--"), QStringLiteral("--after.png")}, 0, {}},
        {{QStringLiteral("--missing.png"), QStringLiteral("https://example.invalid/c.png")},
         1,
         {QStringLiteral("Vesk has no option \"--missing.png\" and there is no file of that name."),
          QStringLiteral("Vesk opens only files on this computer, so it did not open \"https://example.invalid/c.png\".")}},
    };
    for (const auto& example : launches) {
        const auto handing = launch(x, folder.path(), example.arguments);
        ASSERT_TRUE(handing->waitForFinished(-1));
        EXPECT_EQ(handing->exitCode(), example.exitCode) << example.arguments.join(QLatin1Char(' ')).toStdString();
        const QString said = QString::fromUtf8(handing->readAllStandardError());
        for (const QString& sentence : example.said) EXPECT_TRUE(said.contains(sentence)) << said.toStdString();
        if (example.said.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        }
    }
    EXPECT_TRUE(vesk::test::waitUntil([&] {
        QStringList titles;
        for (const auto& item : x.library()) titles.prepend(item.title);
        return titles == QStringList{QStringLiteral("--dash"), QStringLiteral("b"), QStringLiteral("--after")};
    }, vesk::test::withoutDeadline));
    stop(first);
}

namespace {

// The size of Vesk's icon window in the tray's window tree; none while it is not there.
std::optional<QSize> trayIconSize(const XvfbSession& x, const QString& panel)
{
    const auto tree = x.run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
    static const QRegularExpression size(QStringLiteral("\\s(\\d+)x(\\d+)[+-]"));
    for (const QString& line : tree.value_or(QString()).split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("vesk"), Qt::CaseInsensitive)) continue;
        const QRegularExpressionMatch found = size.match(line);
        if (found.hasMatch()) return QSize(found.captured(1).toInt(), found.captured(2).toInt());
    }
    return std::nullopt;
}

} // namespace

TEST(Shell, ATrayStartedAfterVeskShowsItsIconAndCapturesLeaveItWhole)
{
    XvfbSession x;
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startShown(first, x));

    // A panel's tray comes up after Vesk, as when the panel restarts.
    QProcess tray;
    tray.setProcessEnvironment(x.environment());
    vesk::test::startWithTest(tray, QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                                         QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                                         QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(vesk::test::withoutDeadline));
    const auto panel = x.waitForWindow(QStringLiteral("^panel$"));
    ASSERT_TRUE(panel.has_value());
    // Vesk's icon is a window of its own embedded in the tray.
    std::optional<QSize> icon;
    ASSERT_TRUE(vesk::test::waitUntil([&] { return (icon = trayIconSize(x, *panel)) && icon->width() > 1; }, vesk::test::withoutDeadline))
        << x.run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), *panel}).value_or(QString()).toStdString();
    const QSize whole = *icon;

    // An area capture left with Escape hides Vesk's windows and brings them back; the icon stays as it was.
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library.has_value());
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), *library});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+4")});
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Capture area$")).has_value());
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    const auto shownAgain = [&] {
        const auto found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral("^Vesk$")});
        return !found.value_or(QString()).trimmed().isEmpty();
    };
    ASSERT_TRUE(vesk::test::waitUntil(shownAgain, vesk::test::withoutDeadline)) << "the library did not come back";
    // A tray squeezes a window it saw go away and come back at once; watched for a while, it keeps its size.
    for (int look = 0; look < 10; ++look) {
        const QSize now = trayIconSize(x, *panel).value_or(QSize());
        EXPECT_EQ(now, whole) << "the icon is " << now.width() << " x " << now.height() << " px at look " << look;
        QThread::msleep(100);
    }
    tray.terminate();
    tray.waitForFinished(5000);
    stop(first);
}
