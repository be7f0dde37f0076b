// The real Vesk records the display from its global shortcuts on a private Xvfb with a private PulseAudio
// daemon: the take lands in the library as one video of the screen, a stop and a pause take effect at their
// press, a recording on one or two cores with clicks drawn in ends with a playable video, the recording controls
// leave what lies under them in the video, a window recording shows only the window's own pixels, and a take
// cut short by a crash of Vesk or of the X server is in the library after the next start.
#include "app/ShortcutManager.h"
#include "library/CameraOverlayOptions.h"
#include "library/CaptureItem.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/capture/RecordingPointerTrack.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/CpuLoad.h"
#include "support/DecodeErrors.h"
#include "support/HelperProcess.h"
#include "support/PulseAudioSession.h"
#include "support/ScreenClock.h"
#include "support/SoundTrackSamples.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include <gtest/gtest.h>

#include <functional>

namespace recorder_app_test {

using namespace vesk;
using vesk::test::builtProgram;
using vesk::test::HelperProcess;
using vesk::test::PulseAudioSession;
using vesk::test::ScreenClock;
using vesk::test::waitUntil;
using vesk::test::XvfbSession;

const QColor screenColour(QStringLiteral("#2080c0"));
// Under the screen's colour until a test raises it.
const QColor coverColour(QStringLiteral("#e02020"));

class RecorderApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(sound.isRunning()) << "PulseAudio did not start";
        // Windows stack in the order they are shown: the cover lies under the screen's colour.
        QStringList windows = QStringList{QStringLiteral("backdrop;normal;#2080c0;") + backdrop} + moreWindows;
        if (withCover) windows.prepend(QStringLiteral("cover;normal;#e02020;0,0,1280,720"));
        colours = std::make_unique<HelperProcess>(x, QStringLiteral("screen_fixture"), windows);
        ASSERT_EQ(colours->waitForReady(), QStringLiteral("ready"));

        // The default shortcuts, and two more: Ctrl+Shift+Super+P to pause and resume, Ctrl+Shift+Super+W to
        // record a window.
        ShortcutManager::Map shortcuts = ShortcutManager::defaults();
        constexpr std::uint32_t mask = CaptureShortcut::control | CaptureShortcut::shift | CaptureShortcut::command;
        shortcuts[CaptureAction::pauseRecording] = CaptureShortcut{35, mask, QStringLiteral("P")};
        shortcuts[CaptureAction::recordWindow] = CaptureShortcut{13, mask, QStringLiteral("W")};
        QJsonObject settings = extraSettings;
        settings.insert(QStringLiteral("captureShortcuts"),
                        QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(ShortcutManager::encode(shortcuts).toBase64())}});
        settings.insert(QStringLiteral("allInOneShortcutIntroduced"), true);
        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/defaults.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();

        QProcessEnvironment environment = sound.environment(x.environment());
        for (const auto& [name, value] : extraEnvironment) environment.insert(name, value);
        if (cores.isEmpty()) {
            ASSERT_TRUE(x.startVesk(vesk, {}, environment));
        } else {
            vesk.setProcessEnvironment(environment);
            vesk.setProcessChannelMode(QProcess::ForwardedChannels);
            vesk::test::startWithTest(vesk, QStringLiteral("taskset"), {QStringLiteral("-c"), cores, builtProgram(QStringLiteral("vesk"))});
            ASSERT_TRUE(vesk.waitForStarted(vesk::test::withoutDeadline));
        }
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
    }

    void TearDown() override
    {
        // A recording still under way is saved before the quit.
        if (vesk.state() == QProcess::NotRunning) return;
        vesk.terminate();
        if (!vesk::test::ended(vesk)) {
            ADD_FAILURE() << "Vesk did not quit";
            vesk.kill();
            vesk.waitForFinished();
        }
    }

    void press(const char* keys) { ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)})); }

    // Puts the cover's colour on the whole screen, or the screen's colour back.
    void showCover(bool shown)
    {
        const std::optional<QString> window = x.waitForWindow(shown ? QStringLiteral("^cover$") : QStringLiteral("^backdrop$"));
        ASSERT_TRUE(window);
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), *window}));
        // The raised window shows once its program has painted it, which a busy machine can hold back: until
        // then the screen still shows what lay above it, and a recording rightly records that.
        const QColor colour = shown ? coverColour : screenColour;
        const QStringList area = (shown ? QStringLiteral("0,0,1280,720") : backdrop).split(QLatin1Char(','));
        const int half = area[2].toInt() * area[3].toInt() / 2;
        ASSERT_TRUE(waitUntil([&] { return x.pixelsOf(colour).value_or(0) > half; })) << "the raised window was not painted";
    }

    // Starts a display recording and returns once it records.
    void startRecording(QElapsedTimer& clock)
    {
        press("ctrl+shift+super+r");
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk · Recording$"))) << "no recording controls";
        // The controls come at the press, before the first frame.
        ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "the recording did not start";
        clock.start();
    }

    // Starts a display recording and returns where its controls stand; none when it did not start.
    std::optional<QRect> recordWithControls()
    {
        press("ctrl+shift+super+r");
        const std::optional<QString> panel = x.waitForWindow(QStringLiteral("^Vesk · Recording$"));
        if (!panel || !waitUntil([&] { return recordsPictures(); })) return std::nullopt;
        return x.windowGeometry(*panel);
    }

    // The library's records once there are `count`, or what it holds after three minutes.
    QList<CaptureItem> library(qsizetype count) const
    {
        // Recovery draws a camera an earlier version kept apart in and joins the parts, which on a busy machine
        // takes far longer than the take; the wait ends as soon as the records are there.
        waitUntil([&] { return x.library().size() >= count; }, 180000);
        return x.library();
    }

    // Paused once the part's file is complete, with `parts` parts recorded; a press before that would be ignored.
    void waitUntilPaused(qsizetype parts) const
    {
        ASSERT_TRUE(waitUntil([&] {
            const QStringList files = workFiles(QStringLiteral("part-*.mp4"));
            return files.size() == parts && std::all_of(files.begin(), files.end(), playable)
                && workFiles(QStringLiteral(".vesk-write-*-part-*")).isEmpty();
        })) << "the recording did not pause";
    }

    void resume()
    {
        press("ctrl+shift+super+p");
        ASSERT_TRUE(waitUntil([&] { return !workFiles(QStringLiteral(".vesk-write-*-part-*")).isEmpty(); }))
            << "the recording did not resume";
    }

    // Whether the part being written holds pictures: its file has its first fragment. The work folders of
    // `earlier` takes (one that a restart recovers) are not looked in.
    bool recordsPictures(const QStringList& earlier = {}) const
    {
        const QStringList files = workFiles(QStringLiteral(".vesk-write-*-part-*"));
        return std::any_of(files.begin(), files.end(), [&earlier](const QString& path) {
            if (earlier.contains(QFileInfo(path).path())) return false;
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("moof");
        });
    }

    // Where Vesk makes its work folders: in the user's cache.
    QString workPlace() const { return QDir(x.environment().value(QStringLiteral("XDG_CACHE_HOME"))).filePath(QStringLiteral("Vesk")); }

    // The work folders of recordings, where Vesk makes them and in the temporary folder where earlier versions did.
    QStringList workFolders() const
    {
        QStringList folders;
        for (const QDir& place : {QDir(workPlace()), QDir(x.environment().value(QStringLiteral("TMPDIR")))}) {
            for (const QString& name : place.entryList({QStringLiteral("Vesk-recording-*")}, QDir::Dirs)) folders.append(place.filePath(name));
        }
        return folders;
    }

    // The files of the recording under way: finished parts, or the hidden files of parts (and of the take's sound)
    // being written.
    QStringList workFiles(const QString& pattern) const
    {
        QStringList files;
        for (const QString& folder : workFolders()) {
            const QDir work(folder);
            for (const QString& file : work.entryList({pattern}, QDir::Files | QDir::Hidden)) files.append(work.filePath(file));
        }
        return files;
    }

    static bool playable(const QString& path)
    {
        try {
            return media::Asset::probe(path).duration().seconds() > 0;
        } catch (const std::exception&) {
            return false;
        }
    }

    static bool near(const QColor& seen, const QColor& wanted)
    {
        return std::abs(seen.red() - wanted.red()) <= 12 && std::abs(seen.green() - wanted.green()) <= 12
            && std::abs(seen.blue() - wanted.blue()) <= 12;
    }

    // The recorded video, which must be at least `shown` seconds long (the time the screen's colour was up
    // while recording) and show that colour in every frame: nothing from after a stop or from a pause.
    void expectVideo(const CaptureItem& item, double shown)
    {
        EXPECT_TRUE(item.isVideo);
        EXPECT_EQ(item.title, QStringLiteral("Screen recording"));
        EXPECT_EQ(QSize(item.width, item.height), QSize(1280, 720));
        const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(item.filename));
        const double duration = asset.duration().seconds();
        EXPECT_GE(duration, shown);
        media::FrameSource frames(asset);
        std::vector<media::Time> times;
        for (int step = 0; step * 0.02 < duration; ++step) times.push_back(media::Time(step, 50));
        int checked = 0;
        for (const media::FrameSource::Frame& frame : frames.frames(times)) {
            ++checked;
            // Away from the pointer in the middle and the recording controls in a corner.
            const QColor seen = frame.image.pixelColor(frame.image.width() / 4, frame.image.height() / 3);
            EXPECT_TRUE(near(seen, screenColour)) << "at " << frame.time.seconds() << " s: " << seen.name().toStdString();
        }
        EXPECT_GT(checked, 0);
    }

    // Starts a window recording of the window in the chooser's `row` (counted from 0, in stacking order from the
    // bottom), and returns once it records.
    void recordWindow(int row)
    {
        press("ctrl+shift+super+w");
        const std::optional<QString> chooser = x.waitForWindow(QStringLiteral("^Record a window$"));
        ASSERT_TRUE(chooser) << "no window chooser";
        std::optional<QRect> frame;
        ASSERT_TRUE(waitUntil([&] {
            frame = x.windowGeometry(*chooser);
            const auto shown = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--name"), QStringLiteral("^Record a window$")});
            return frame && !shown.value_or(QString()).trimmed().isEmpty();
        }));
        // Rows of 37 pixels below the chooser's heading and explanation.
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(frame->center().x()),
                                                      QString::number(frame->top() + 123 + 37 * row), QStringLiteral("click"),
                                                      QStringLiteral("1")}));
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk · Recording$"))) << "no recording controls";
        ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "the recording did not start";
    }

    // The camera overlay on, with the synthetic camera standing in for a webcam; before SetUp.
    void useCamera()
    {
        extraSettings.insert(QStringLiteral("cameraEnabled"), true);
        extraEnvironment.emplace_back(QStringLiteral("VESK_SYNTHETIC_CAMERA"), QStringLiteral("1"));
    }

    // The video's middle frame shows the camera's picture in its corner and the screen around it.
    static void expectTheCameraInItsCorner(const QString& video)
    {
        const media::Asset asset = media::Asset::probe(video);
        media::FrameSource frames(asset);
        const QRectF camera = CameraOverlayOptions().topLeftRect(QSizeF(1280, 720));
        for (const media::FrameSource::Frame& frame : frames.frames({media::Time::fromSeconds(asset.duration().seconds() / 2, 600)})) {
            const QColor inside = frame.image.pixelColor(camera.center().toPoint());
            const QColor away = frame.image.pixelColor(frame.image.width() / 4, frame.image.height() / 3);
            EXPECT_NEAR(away.blue(), screenColour.blue(), 12) << "the screen around the camera";
            const int difference = std::abs(inside.red() - screenColour.red()) + std::abs(inside.green() - screenColour.green())
                                 + std::abs(inside.blue() - screenColour.blue());
            EXPECT_GT(difference, 60) << "the camera's square shows the screen: " << inside.name().toStdString();
        }
    }

    // The camera's picture is in its corner of the first frame of each part after the take's first (the camera
    // goes on through a pause), of the video's middle one and of its last. The take's first pictures are recorded
    // from the press, beside a camera that is still starting: they show it from its first picture on.
    static void expectTheCameraThroughout(const QString& video, const std::vector<double>& partEnds)
    {
        const media::Asset asset = media::Asset::probe(video);
        const double duration = asset.duration().seconds();
        media::FrameSource frames(asset);
        const QPoint camera = CameraOverlayOptions().topLeftRect(QSizeF(1280, 720)).center().toPoint();
        std::vector<media::Time> times;
        for (const double end : partEnds) times.push_back(media::Time::fromSeconds(end + 0.01, 600));
        times.push_back(media::Time::fromSeconds(duration / 2, 600));
        times.push_back(media::Time::fromSeconds(duration - 0.05, 600));
        for (const media::FrameSource::Frame& frame : frames.frames(times)) {
            const QColor inside = frame.image.pixelColor(camera);
            const int difference = std::abs(inside.red() - screenColour.red()) + std::abs(inside.green() - screenColour.green())
                                 + std::abs(inside.blue() - screenColour.blue());
            EXPECT_GT(difference, 60) << "at " << frame.time.seconds() << " s the camera's square shows the screen: "
                                      << inside.name().toStdString();
        }
    }

    // The middle of the controls' first button (Restart) or last (Stop & save), with Pause between them, on the
    // controls' last row and right of its middle, each a run of pixels unlike the panel around them.
    std::optional<QPoint> controlsButton(const QRect& panel, bool last = false) const
    {
        vesk::XcbScreenGrabber grabber(std::make_shared<vesk::XcbConnection>(x.display()));
        const QImage picture = grabber.grab(panel, vesk::ScreenComposition()).convertToFormat(QImage::Format_RGB32);
        // The panel's colour is the one most of the picture shows: xdotool's place of a framed window may be
        // off by the frame, so the picture may hold some of the desktop.
        QHash<QRgb, int> counts;
        for (int row = 0; row < picture.height(); row += 2) {
            for (int column = 0; column < picture.width(); column += 2) ++counts[picture.pixel(column, row)];
        }
        const QRgb surface = std::max_element(counts.cbegin(), counts.cend()).key();
        for (int row = picture.height() - 1; row > picture.height() / 3; --row) {
            std::vector<int> middles;
            int start = -1;
            for (int column = picture.width() / 3; column < picture.width() - 4; ++column) {
                const bool differs = picture.pixel(column, row) != surface;
                if (differs && start < 0) start = column;
                if (differs || start < 0) continue;
                if (column - start >= 40) middles.push_back((start + column) / 2);
                start = -1;
            }
            if (!middles.empty()) return panel.topLeft() + QPoint(last ? middles.back() : middles.front(), row);
        }
        return std::nullopt;
    }

    // Whether the library window's status line, along its foot, comes to show the words (read by text
    // recognition, enlarged: the line's letters are small and grey).
    static bool shows(const XvfbSession& on, const QString& words)
    {
        const std::optional<QString> library = on.waitForWindow(QStringLiteral("^Vesk$"));
        const std::optional<QRect> frame = library ? on.windowGeometry(*library) : std::nullopt;
        if (!frame) return false;
        const QRect foot = QRect(frame->left(), frame->bottom() - 80, frame->width(), 80).intersected(QRect(QPoint(0, 0), restartScreen));
        XcbScreenGrabber grabber(std::make_shared<XcbConnection>(on.display()));
        return waitUntil([&] {
            const QImage strip = grabber.grab(foot, ScreenComposition()).scaled(foot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QString text = OnDeviceRecognizer().recognize(strip).lines.join(QLatin1Char(' '));
            return text.contains(words);
        }, 60000);
    }

    // Where Vesk starts again after a crash: tall enough for all of the library window.
    static constexpr QSize restartScreen{1280, 1024};

    // Where the screen's colour is, settings besides the shortcuts, and Vesk's environment; set before SetUp.
    QString backdrop = QStringLiteral("0,0,1280,720");
    // Other programs' windows above the backdrop ("title;type;#rrggbb;x,y,width,height"), in stacking order.
    QStringList moreWindows;
    QJsonObject extraSettings;
    std::vector<std::pair<QString, QString>> extraEnvironment;
    bool withCover = true;
    // The cores Vesk runs on (taskset's list); empty for all.
    QString cores;

    XvfbSession x{QStringLiteral("1280x720x24")};
    PulseAudioSession sound;
    std::unique_ptr<HelperProcess> colours;
    QProcess vesk;
};

// The cover goes up right after the stop press: the video ends at the press, so no frame shows it.
TEST_F(RecorderApp, TheShortcutRecordsTheDisplayIntoTheLibrary)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000);
    const double shown = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+r");
    showCover(true);

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    expectVideo(items[0], shown);
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
}

// The cover is up only while the recording is paused, and again after the stop press: no frame shows it.
TEST_F(RecorderApp, APauseLeavesItsTimeOutOfTheVideo)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    // A pause takes effect once the part records.
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "the recording did not record";
    QThread::msleep(1000);
    const double firstRun = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+p");
    showCover(true);
    waitUntilPaused(1);
    if (HasFatalFailure()) return;
    QThread::msleep(500);
    showCover(false);
    resume();
    if (HasFatalFailure()) return;
    // A stop while the resumed part still opens would end it where it opens.
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "the resumed part did not record";
    QThread::msleep(500);
    press("ctrl+shift+super+r");
    showCover(true);

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    // The two runs joined into one video, the first of them whole.
    expectVideo(items[0], firstRun);
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
}

// Pause and resume pressed one right after the other, the resume while the first part still closes: the take
// records on, and the video holds both runs.
TEST_F(RecorderApp, AResumePressedWhileThePartClosesRecordsOn)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(1000);
    const double firstRun = clock.elapsed() / 1000.0;
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+p"),
                                                  QStringLiteral("ctrl+shift+super+p")}));
    // The first part is finished and a second one holds pictures.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList finished = workFiles(QStringLiteral("part-*.mp4"));
        if (finished.size() != 1) return false;
        const QStringList writing = workFiles(QStringLiteral(".vesk-write-*"));
        return std::any_of(writing.begin(), writing.end(), [&](const QString& path) {
            QFile file(path);
            return !path.endsWith(QFileInfo(finished.front()).fileName()) && file.open(QIODevice::ReadOnly)
                && file.readAll().contains("moof");
        });
    })) << "the resume pressed while pausing was lost";
    clock.restart();
    QThread::msleep(1000);
    const double secondRun = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+r");
    showCover(true);

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    expectVideo(items[0], firstRun + secondRun);
}

// Resume pressed 0.1-0.5 s after Pause while the root shows a clock (the backdrop covers only the screen's
// lower half): every stretch from the start or a Resume to the next Pause or the Stop has a frame of its own in
// the video. Each press lies between the clock's counts before and after xdotool sent it; a stretch's frames show
// moments after the pause before it (the screen is read at most a frame after a press, and a painter held up by
// a busy machine only shows older moments) and up to a frame after its own end. Nothing here depends on speed.
class RecorderAppFastPresses : public RecorderApp {
protected:
    RecorderAppFastPresses()
    {
        withCover = false;
        backdrop = QStringLiteral("0,360,1280,360");
    }
};

TEST_F(RecorderAppFastPresses, EveryStretchBetweenThePressesIsInTheVideo)
{
    const ScreenClock clock(x.display());
    QElapsedTimer elapsed;
    startRecording(elapsed);
    if (HasFatalFailure()) return;
    QThread::msleep(500);
    struct Press {
        int before;
        int after;
    };
    const auto pressed = [&](const char* keys) {
        const int before = clock.now();
        press(keys);
        return Press{before, clock.now()};
    };
    // The pauses, then the stretches recorded between them, in seconds: a Resume that a busy main thread gets to
    // late still begins at its press.
    constexpr double pauses[] = {0.3, 0.1, 0.5, 0.2};
    constexpr double stretches[] = {0.4, 0.2, 0.5, 0.3};
    std::vector<Press> ends;
    for (size_t i = 0; i < std::size(pauses); ++i) {
        ends.push_back(pressed("ctrl+shift+super+p"));
        QThread::msleep(int(pauses[i] * 1000));
        press("ctrl+shift+super+p");
        QThread::msleep(int(stretches[i] * 1000));
    }
    ends.push_back(pressed("ctrl+shift+super+r"));

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const std::vector<int> counts = ScreenClock::countsIn(QDir(x.libraryFolder()).filePath(items[0].filename));
    ASSERT_FALSE(counts.empty());
    const int frame = 1000 / 30 / ScreenClock::step + 1;
    for (size_t i = 0; i < ends.size(); ++i) {
        const int from = i == 0 ? std::numeric_limits<int>::min() : ends[i - 1].after + frame;
        const int to = ends[i].after + frame;
        EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](int count) { return count > from && count <= to; }))
            << "stretch " << i << " (" << from << ", " << to << "] has no frame";
    }
}

// With a sound server that plays nothing, system audio and the microphone on: the take records from its press and
// again from the Resume press, without waiting for the sound devices: every sound track runs from the first frame
// to the last, silent where a device had nothing yet.
class RecorderAppQuiet : public RecorderApp {
protected:
    RecorderAppQuiet() { extraSettings.insert(QStringLiteral("microphone"), true); }
};

TEST_F(RecorderAppQuiet, ATakeRecordsFromItsPressAndAgainFromResume)
{
    // Each moment is taken on the side of its press that leaves the video the least time to hold.
    QElapsedTimer clock;
    clock.start();
    press("ctrl+shift+super+r");
    const double started = clock.elapsed() / 1000.0;
    QThread::msleep(3000);
    const double paused = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+p");
    waitUntilPaused(1);
    if (HasFatalFailure()) return;
    QThread::msleep(1000);
    press("ctrl+shift+super+p");
    const double resumed = clock.elapsed() / 1000.0;
    QThread::msleep(3000);
    const double stopped = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const QString path = QDir(x.libraryFolder()).filePath(items[0].filename);
    const media::Asset asset = media::Asset::probe(path);
    const double recorded = (stopped - started) - (resumed - paused);
    const double duration = asset.videoTrack()->range.duration.seconds();
    // How much of that the presses cost depends on how busy the machine is: it is printed, not judged.
    std::cerr << "between the presses less the pause " << recorded << " s, video " << duration << " s\n";
    const double frame = 1.0 / 30;
    ASSERT_FALSE(asset.audioTracks().empty());
    for (const media::Asset::Track& track : asset.audioTracks()) {
        EXPECT_LE(track.range.start.seconds(), frame) << "track " << track.stream;
        EXPECT_GE(track.range.end().seconds(), duration - frame) << "track " << track.stream;
    }
}

// The sound server held still from before the press, as a busy machine may hold it back, with system audio and
// the microphone on and the root showing a clock: the take's pictures do not wait for its sound. They are on the
// disk while the server is held, the first of them shows a moment before it was let go, and every sound track
// runs under all of the pictures, silent until the server answered.
class RecorderAppHeldSound : public RecorderApp {
protected:
    RecorderAppHeldSound()
    {
        withCover = false;
        backdrop = QStringLiteral("0,360,1280,360");
        extraSettings.insert(QStringLiteral("microphone"), true);
    }
};

TEST_F(RecorderAppHeldSound, ATakesPicturesDoNotWaitForItsSound)
{
    const ScreenClock clock(x.display());
    sound.hold(true);
    const int pressed = clock.now();
    press("ctrl+shift+super+r");
    const bool recorded = waitUntil([&] { return recordsPictures(); });
    const int released = clock.now();
    sound.hold(false);
    ASSERT_TRUE(recorded) << "no picture was recorded while the sound server was held";
    QThread::msleep(2000);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const QString path = QDir(x.libraryFolder()).filePath(items[0].filename);
    const std::vector<int> counts = ScreenClock::countsIn(path);
    ASSERT_FALSE(counts.empty());
    std::cerr << "first picture " << (counts.front() - pressed) * ScreenClock::step / 1000.0 << " s after the press, the server let go "
              << (released - pressed) * ScreenClock::step / 1000.0 << " s after it\n";
    EXPECT_LT(counts.front(), released) << "the first picture waited for the sound server";
    const media::Asset asset = media::Asset::probe(path);
    const double duration = asset.videoTrack()->range.duration.seconds();
    const double frame = 1.0 / 30;
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    for (const media::Asset::Track& track : asset.audioTracks()) {
        EXPECT_LE(track.range.start.seconds(), frame) << "track " << track.stream;
        EXPECT_GE(track.range.end().seconds(), duration - frame) << "track " << track.stream;
    }
}

// The shortcut pressed again 0.3 s after a paused take's stop, while that take is being saved: it is the next
// take, which starts as soon as the first is saved, and both end in the library.
TEST_F(RecorderApp, AStartPressedWhileAPausedTakeIsSavedIsTheNextTake)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(1500);
    press("ctrl+shift+super+p");
    waitUntilPaused(1);
    if (HasFatalFailure()) return;
    resume();
    if (HasFatalFailure()) return;
    QThread::msleep(6000);
    press("ctrl+shift+super+r");
    QThread::msleep(300);
    press("ctrl+shift+super+r");

    ASSERT_EQ(library(1).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "the next take did not start";
    QThread::msleep(1000);
    press("ctrl+shift+super+r");
    EXPECT_EQ(library(2).size(), 2);
}

// A logout (SIGTERM) while recording asks nothing: the take is stopped where it is and saved to the library,
// then Vesk quits by itself.
TEST_F(RecorderApp, ASystemQuitSavesTheRecordingThenQuits)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(1500);
    const double shown = clock.elapsed() / 1000.0;
    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(60000)) << "Vesk did not quit";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    const QList<CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), 1);
    expectVideo(items[0], shown);
    EXPECT_TRUE(workFolders().isEmpty()) << workFolders().join(QLatin1Char(' ')).toStdString();
}

// A take exists from its first picture. With the sound server stopped from before the press (system audio and the
// microphone on), Stop & save, the shortcut or a logout (SIGTERM) 0.5-32 s after the press keeps the take with its
// pictures up to the end and no sound, and says the sound was lost; the logout ends Vesk while the server is
// still stopped.
struct SilentServerEnd {
    enum class By { stopButton, shortcut, logout };
    const char* name;
    By by;
    int milliseconds;
};

class RecorderAppSilentSound : public RecorderApp, public ::testing::WithParamInterface<SilentServerEnd> {
protected:
    RecorderAppSilentSound() { extraSettings.insert(QStringLiteral("microphone"), true); }
};

TEST_P(RecorderAppSilentSound, TheTakeKeepsItsPicturesAndSaysItsSoundWasLost)
{
    using By = SilentServerEnd::By;
    const SilentServerEnd& end = GetParam();
    sound.hold(true);
    auto letGo = qScopeGuard([&] { sound.hold(false); });
    QElapsedTimer clock;
    clock.start();
    press("ctrl+shift+super+r");
    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("^Vesk · Recording$"));
    ASSERT_TRUE(panel) << "no recording controls";
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(); })) << "no picture was recorded while the sound server was stopped";
    // The take's pictures are on the disk from here on.
    const double pictured = clock.elapsed() / 1000.0;
    QThread::msleep(std::max<qint64>(0, end.milliseconds - clock.elapsed()));
    const double ended = clock.elapsed() / 1000.0;
    switch (end.by) {
    case By::stopButton: {
        const std::optional<QRect> controls = x.windowGeometry(*panel);
        const std::optional<QPoint> stop = controls ? controlsButton(*controls, true) : std::nullopt;
        ASSERT_TRUE(stop) << "no Stop & save button on the controls";
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(stop->x()),
                                                      QString::number(stop->y()), QStringLiteral("click"), QStringLiteral("1")}));
        break;
    }
    case By::shortcut: press("ctrl+shift+super+r"); break;
    case By::logout:
        vesk.terminate();
        // Well before the sound server's own time-out of its clients: nothing waits for it.
        ASSERT_TRUE(vesk.waitForFinished(20000)) << "Vesk did not quit while the sound server was stopped";
        EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vesk.exitCode(), 0);
        break;
    }
    const QList<CaptureItem> items = library(1);
    letGo.dismiss();
    sound.hold(false);
    ASSERT_EQ(items.size(), 1);
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
    const double duration = asset.videoTrack()->range.duration.seconds();
    std::cerr << "pictures on the disk " << pictured << " s after the press, ended at " << ended << " s, video " << duration << " s\n";
    // From its first picture, at the latest when the first were on the disk, to the end's press or later.
    EXPECT_GE(duration, ended - pictured - 1.0 / 30);
    EXPECT_TRUE(asset.audioTracks().empty());
    if (end.by == By::logout) {
        EXPECT_TRUE(workFolders().isEmpty()) << workFolders().join(QLatin1Char(' ')).toStdString();
    } else {
        // Also once the client library gave up waiting for the server: it did not answer, and there is one.
        EXPECT_TRUE(shows(x, QStringLiteral("The sound server did not answer, so this recording has no")));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, RecorderAppSilentSound,
                         ::testing::Values(SilentServerEnd{"StopAndSave", SilentServerEnd::By::stopButton, 500},
                                           SilentServerEnd{"Shortcut", SilentServerEnd::By::shortcut, 3000},
                                           SilentServerEnd{"Logout", SilentServerEnd::By::logout, 1500},
                                           // Past the client library's own time-out for the server's answer (30 s).
                                           SilentServerEnd{"ShortcutAfterTheClientsTimeOut", SilentServerEnd::By::shortcut, 32000}),
                         [](const ::testing::TestParamInfo<SilentServerEnd>& info) { return std::string(info.param.name); });

// The shortcut pressed again 0.1-0.5 s after Stop, while that take is being saved, on two busy cores, system audio
// and the microphone on: both takes are in the library, each with its sound under all of its pictures.
class RecorderAppNextTake : public RecorderApp, public ::testing::WithParamInterface<int> {
protected:
    RecorderAppNextTake()
    {
        cores = test::ownCores(2);
        extraSettings.insert(QStringLiteral("microphone"), true);
    }
};

TEST_P(RecorderAppNextTake, BothTakesHaveTheirSound)
{
    const test::CpuLoad load(cores, 4);
    ASSERT_TRUE(load.running());
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000);
    const QStringList first = workFolders();
    press("ctrl+shift+super+r");
    QThread::msleep(GetParam());
    press("ctrl+shift+super+r");
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(first); }, 60000)) << "the next take did not start";
    QThread::msleep(2000);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(2);
    ASSERT_EQ(items.size(), 2);
    const double frame = 1.0 / 30;
    for (const CaptureItem& item : items) {
        SCOPED_TRACE(item.title.toStdString());
        const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(item.filename));
        const double duration = asset.videoTrack()->range.duration.seconds();
        ASSERT_EQ(asset.audioTracks().size(), 3u) << "the mix, system audio and the microphone";
        for (const media::Asset::Track& track : asset.audioTracks()) {
            EXPECT_LE(track.range.start.seconds(), frame) << "track " << track.stream;
            EXPECT_GE(track.range.end().seconds(), duration - frame) << "track " << track.stream;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AfterStop, RecorderAppNextTake, ::testing::Values(100, 300, 500),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

// What ffmpeg prints at the error level while it decodes the whole file: nothing for a sound file.
QString decodingErrors(const QString& path)
{
    QProcess ffmpeg;
    vesk::test::startWithTest(ffmpeg, QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0"),
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000)) return QStringLiteral("ffmpeg did not finish");
    return QString::fromUtf8(ffmpeg.readAllStandardError() + ffmpeg.readAllStandardOutput()).trimmed();
}

QByteArray ffmpegOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    vesk::test::startWithTest(process, program, QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
    if (!process.waitForFinished(120000)) return {};
    return process.readAllStandardOutput();
}

// A flash as the video shows it: it began after the last black frame and by the first white one. Its beep's
// number, which the flash program draws into the flash's top edge; 0 where no frame shows it.
struct Flash {
    double lastBlack;
    double firstWhite;
    int beep;
};

// Where the middle of `area` turns white, from black, in a video of `frameRate` frames a second whose parts end
// at `partEnds`; and where its parts were joined. Every picture lies on the take's frame grid, across the joins
// too: a player that times pictures on the rate it guesses from the file would otherwise put two on one tick.
std::pair<std::vector<Flash>, std::vector<double>> flashOnsets(const QString& path, const QRect& area, int frameRate,
                                                               const std::vector<double>& partEnds)
{
    const QStringList times = QString::fromUtf8(ffmpegOutput(QStringLiteral("ffprobe"),
        {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each frame as the middle's brightness, then that of each block of the top edge that holds the number.
    constexpr int bits = 7;
    constexpr int values = 1 + bits;
    const QRect middle(area.center() - QPoint(10, 10), QSize(20, 20));
    const QRect edge(area.topLeft(), QSize(area.width() / bits * bits, area.height() / 4));
    const QString crop = QStringLiteral("crop=%1:%2:%3:%4,format=gray,scale=%5:1:flags=area");
    const QByteArray bytes = ffmpegOutput(QStringLiteral("ffmpeg"),
        {QStringLiteral("-i"), path, QStringLiteral("-filter_complex"),
         QStringLiteral("[0:v:0]split[a][b];[a]%1[m];[b]%2[e];[m][e]hstack")
             .arg(crop.arg(middle.width()).arg(middle.height()).arg(middle.x()).arg(middle.y()).arg(1),
                  crop.arg(edge.width()).arg(edge.height()).arg(edge.x()).arg(edge.y()).arg(bits)),
         QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    EXPECT_EQ(qsizetype(bytes.size()), times.size() * values) << "frames and their times";
    const qsizetype frames = std::min(qsizetype(bytes.size()) / values, times.size());
    const auto white = [&](qsizetype frame, int value) { return quint8(bytes[frame * values + value]) > 128; };
    std::vector<Flash> onsets;
    std::vector<double> joins;
    for (qsizetype i = 1; i < frames; ++i) {
        const double apart = (times[i].toDouble() - times[i - 1].toDouble()) * frameRate;
        // The times are printed to the microsecond.
        EXPECT_LT(std::abs(apart - std::round(apart)), 0.03) << "the picture at " << times[i].toStdString() << " s is off the grid";
        const bool join = std::any_of(partEnds.begin(), partEnds.end(), [&](double end) {
            return times[i - 1].toDouble() < end - 1e-5 && times[i].toDouble() >= end - 1e-5;
        });
        if (join) joins.push_back(times[i].toDouble());
        // A part that opens on a white frame shows a flash that began while the take was paused.
        if (!join && white(i, 0) && !white(i - 1, 0)) {
            // The number, from the first of its white frames that shows one: the screen is drawn and read from
            // the top down, so a frame read while the flash was being drawn or cleared may show its edge black.
            int beep = 0;
            for (qsizetype shown = i; beep == 0 && shown < frames && white(shown, 0); ++shown) {
                for (int bit = 0; bit < bits; ++bit) beep |= white(shown, 1 + bit) ? 1 << bit : 0;
            }
            onsets.push_back({times[i - 1].toDouble(), times[i].toDouble(), beep});
        }
    }
    return {onsets, joins};
}

constexpr int sampleRate = test::SoundTrackSamples::sampleRate;

// The amplitude of a sine of `frequency` in the 10 ms from `from` on.
constexpr size_t window = sampleRate / 100;
double amplitude(const std::vector<float>& samples, size_t from, double frequency)
{
    const double step = 2 * M_PI * frequency / sampleRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < window && from + i < samples.size(); ++i) {
        re += samples[from + i] * std::cos(step * double(i));
        im += samples[from + i] * std::sin(step * double(i));
    }
    return 2 * std::hypot(re, im) / window;
}

// Where beeps begin: the middle of the first window that holds half a beep's strength, in seconds. Each part of
// the take, between `joins`, is read on its own: a beep cut short by a pause and one that begins just after the
// resume are two beeps, with nothing quiet between them in the track. A beep under way when the track begins is
// none; one under way when a later part begins starts with the part.
std::vector<double> beepOnsets(const std::vector<float>& samples, const std::vector<double>& joins)
{
    std::vector<double> onsets;
    size_t begin = 0;
    for (size_t part = 0; part <= joins.size(); ++part) {
        const size_t end = part < joins.size() ? std::min(samples.size(), size_t(std::llround(joins[part] * sampleRate)))
                                               : samples.size();
        bool beeping = part == 0;
        for (size_t from = begin; from + window <= end; from += window / 10) {
            const double strength = amplitude(samples, from, 1000);
            if (!beeping && strength > 0.25) onsets.push_back(double(from + window / 2) / sampleRate);
            if (strength > 0.25) beeping = true;
            else if (strength < 0.1) beeping = false;
        }
        begin = end;
    }
    return onsets;
}

// A window flashes white while a beep plays over a steady tone, every second, and the microphone hears what
// plays; the take is paused and resumed twice. Each source's own track holds every beep within a frame of its
// flash, at the start and after each resume, and the tone never drops for more than 5 ms, at the joins or
// anywhere else; the first sound track, for players that play only one, is the two sources mixed.
class RecorderAppSound : public RecorderApp {
protected:
    RecorderAppSound()
    {
        withCover = false;
        extraSettings.insert(QStringLiteral("microphone"), true);
    }

    const QRect flashArea{100, 100, 240, 160};
};

// The same take with the camera on keeps all of that, with the camera in its corner from the first picture to
// the last.
class RecorderAppSoundAndCamera : public RecorderAppSound, public ::testing::WithParamInterface<bool> {
protected:
    RecorderAppSoundAndCamera()
    {
        if (GetParam()) useCamera();
    }
};

TEST_P(RecorderAppSoundAndCamera, EverySoundLiesWithinAFrameOfItsPictureAcrossPauses)
{
    HelperProcess flashes(sound.environment(x.environment()), QStringLiteral("flash_beep"),
                          {QStringLiteral("%1,%2,%3,%4").arg(flashArea.x()).arg(flashArea.y()).arg(flashArea.width()).arg(flashArea.height())});
    ASSERT_EQ(flashes.waitForReady(), QStringLiteral("ready"));
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(4000);
    // Where each finished part ends in the take's video, which holds the parts' videos back to back.
    std::vector<double> partEnds;
    QStringList finished;
    for (int part = 1; part <= 2; ++part) {
        press("ctrl+shift+super+p");
        waitUntilPaused(part);
        if (HasFatalFailure()) return;
        for (const QString& file : workFiles(QStringLiteral("part-*.mp4"))) {
            if (finished.contains(file)) continue;
            finished.append(file);
            const std::optional<media::Asset::Track> video = media::Asset::probe(file).videoTrack();
            ASSERT_TRUE(video) << file.toStdString();
            partEnds.push_back((partEnds.empty() ? 0 : partEnds.back()) + video->range.duration.seconds());
        }
        QThread::msleep(700);
        resume();
        if (HasFatalFailure()) return;
        QThread::msleep(4000);
    }
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const QString path = QDir(x.libraryFolder()).filePath(items[0].filename);
    EXPECT_EQ(decodingErrors(path).toStdString(), "");
    if (GetParam()) expectTheCameraThroughout(path, partEnds);
    // How long after its beep each flash reached the screen, at most; and the latest of them, for a flash whose
    // number the video does not show.
    QHash<int, double> lateness;
    double latest = 0;
    for (QString line; !(line = flashes.waitFor(QStringLiteral("flash "), 100)).isEmpty();) {
        const int beep = line.section(QLatin1Char(' '), 1, 1).toInt();
        const double late = line.section(QLatin1Char(' '), 2, 2).toDouble() / 1000;
        lateness[beep] = std::max(lateness.value(beep), late);
        latest = std::max(latest, late);
    }
    const auto [flashTimes, joins] = flashOnsets(path, flashArea, 30, partEnds);
    std::cerr << "parts end at";
    for (const double end : partEnds) std::cerr << " " << end;
    std::cerr << " s, joined at";
    for (const double join : joins) std::cerr << " " << join;
    std::cerr << " s\n";
    EXPECT_GE(flashTimes.size(), size_t(4));
    const double frame = 1.0 / 30;
    const media::Asset asset = media::Asset::probe(path);
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    EXPECT_TRUE(asset.audioTracks()[0].mix);
    std::vector<std::vector<float>> tracks;
    for (int track = 0; track < 3; ++track) {
        tracks.push_back(test::SoundTrackSamples::read(path, track));
        // What the decoder gives past the movie's end is the last packet's padding.
        tracks.back().resize(std::min(tracks.back().size(), size_t(asset.duration().seconds() * sampleRate)));
    }
    // The mix is both sources at their levels: here both hear the same, a fraction of a millisecond apart, so the
    // sum of the two drowns some frequencies, and the mix is checked against that sum. Encoded on its own, it
    // differs by a few hundredths; one source left out or moved by a millisecond makes a difference of most of the
    // sum. Where the sum is louder than full scale the mix is turned down for a moment rather than clipped.
    double difference = 0, level = 0;
    const size_t common = std::min({tracks[0].size(), tracks[1].size(), tracks[2].size()});
    size_t loud = 0;
    for (size_t i = 0; i < common; ++i) {
        const double sum = double(tracks[1][i]) + tracks[2][i];
        if (std::abs(sum) >= 0.95) loud = i + sampleRate / 2;
        if (i < loud) continue;
        difference += (tracks[0][i] - sum) * (tracks[0][i] - sum);
        level += sum * sum;
    }
    EXPECT_LT(std::sqrt(difference / level), 0.1) << "the first track is not the sum of the sources";
    for (int track = 1; track < 3; ++track) {
        const std::vector<float>& samples = tracks[size_t(track)];
        const std::vector<double> beeps = beepOnsets(samples, joins);
        for (const Flash& flash : flashTimes) {
            // A pause right after a flash cuts its beep short, too short to be found.
            if (std::any_of(joins.begin(), joins.end(), [&](double join) { return join > flash.firstWhite && join - flash.firstWhite <= 2 * frame; })) {
                continue;
            }
            // A beep that may have begun before the take's first frame has no onset in its sound.
            const double late = lateness.value(flash.beep, latest);
            if (flash.lastBlack - late - frame / 2 < 0) continue;
            const auto nearest = std::min_element(beeps.begin(), beeps.end(), [&flash](double a, double b) {
                return std::abs(a - flash.firstWhite) < std::abs(b - flash.firstWhite);
            });
            ASSERT_NE(nearest, beeps.end()) << "track " << track << " has no beep";
            std::cerr << "track " << track << " flash " << flash.beep << " at " << flash.lastBlack << ".." << flash.firstWhite
                      << " drawn " << late << " s late, beep " << *nearest << "\n";
            // The beep began between the frames, less the time the flash took to reach the screen. A frame shows
            // the screen as the server read it within the frame's time: the flash shows in the frame whose time
            // it fell in, up to a frame before its beep.
            EXPECT_GE(*nearest, flash.lastBlack - late - frame / 2) << "track " << track << ", the flash at " << flash.firstWhite << " s";
            EXPECT_LE(*nearest, flash.firstWhite + frame) << "track " << track << ", the flash at " << flash.firstWhite << " s";
        }
        // The take's first moments are silent until its sources have answered, which its first pictures do not wait
        // for; from then on the tone never stops. A tenth of its strength: it crosses zero within a sample or two.
        const auto heard = std::find_if(samples.begin(), samples.end(), [](float sample) { return std::abs(sample) > 0.03f; });
        const double from = double(heard - samples.begin()) / sampleRate;
        const test::SoundTrackSamples::Drop drop = test::SoundTrackSamples::longestDrop(std::vector<float>(heard, samples.end()), 0.03f);
        std::cerr << "track " << track << " heard from " << from << " s, longest drop " << drop.seconds << " at " << from + drop.at << "\n";
        EXPECT_LE(drop.seconds, 0.005) << "track " << track << ": the tone stops for " << drop.seconds << " s at " << from + drop.at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Camera, RecorderAppSoundAndCamera, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// A tone plays from a long buffer, as most players ask for, so the null sink renders seconds ahead of what is
// heard: the sources, opened at the press while the take's first pictures are recorded, hear it from the moment
// they answer on, in every sound track, and the tracks run from the first picture, silent until then.
TEST_F(RecorderAppSound, ATakesFirstMomentsHoldItsSound)
{
    ASSERT_TRUE(sound.playTone(440, 60, std::nullopt));
    // Past the sink's first block: from here on it renders two seconds at a time.
    QThread::msleep(2500);
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(1500);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const QString path = QDir(x.libraryFolder()).filePath(items[0].filename);
    ASSERT_EQ(media::Asset::probe(path).audioTracks().size(), 3u);
    const std::vector<float> mix = test::SoundTrackSamples::read(path, 0);
    const std::vector<float> system = test::SoundTrackSamples::read(path, 1);
    const std::vector<float> microphone = test::SoundTrackSamples::read(path, 2);
    const std::vector<float> sources = test::SoundTrackSamples::added(system, microphone);
    const double frame = 1.0 / 30;
    for (const media::Asset::Track& track : media::Asset::probe(path).audioTracks()) {
        EXPECT_LE(track.range.start.seconds(), frame) << "track " << track.stream;
    }
    // Where the sources first hear the tone, half of full scale: each 10 ms of the 50 after that holds it, in each
    // source's track.
    const auto heardFrom = [&](const std::vector<float>& samples) {
        size_t from = 0;
        while (from + window < samples.size() && amplitude(samples, from, 440) <= 0.25) from += window;
        return from;
    };
    const size_t begins = std::max(heardFrom(system), heardFrom(microphone));
    std::cerr << "the sources were heard from " << double(begins) / sampleRate << " s into the take\n";
    ASSERT_LT(begins + 5 * window, std::min(system.size(), microphone.size())) << "the tone was never heard";
    for (size_t from = begins; from < begins + 5 * window; from += window) {
        const double at = double(from) / sampleRate;
        EXPECT_GT(amplitude(system, from, 440), 0.25) << "system audio at " << at << " s";
        EXPECT_GT(amplitude(microphone, from, 440), 0.25) << "microphone at " << at << " s";
        // Both sources hear the one sink a little apart, so their tones may all but cancel in the mix: it holds
        // what its sources add up to, whatever that is.
        EXPECT_GT(amplitude(mix, from, 440), 0.4 * amplitude(sources, from, 440) - 0.02) << "the mix at " << at << " s";
    }
}

// Vesk on one core and on two, with clicks drawn into the video: the recording ends with a playable video in
// the library.
class RecorderAppPinned : public RecorderApp, public ::testing::WithParamInterface<int> {
protected:
    RecorderAppPinned() { cores = test::ownCores(GetParam()); }
};

TEST_P(RecorderAppPinned, ARecordingWithClicksEndsWithAPlayableVideo)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    for (int click = 0; click < 8; ++click) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(200 + 40 * click),
                                                      QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")}));
        QThread::msleep(150);
    }
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].isVideo);
    EXPECT_TRUE(playable(QDir(x.libraryFolder()).filePath(items[0].filename)));
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cores, RecorderAppPinned, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "One" : "Two"; });

// The recording controls, which Vesk keeps on screen, are left out of a display recording wherever they stand:
// the video shows what lies under them. With the clean desktop in Ocean that is the background colour, which
// the root shows too; without it the painted desktop. Another program's window stays either way.
class RecorderAppControls : public RecorderApp, public ::testing::WithParamInterface<bool> {
protected:
    RecorderAppControls()
    {
        backdrop = QStringLiteral("0,0,640,720");
        withCover = false;
        // The recent-captures panel's corner bottom left, the controls stand bottom right: over the desktop.
        extraSettings.insert(QStringLiteral("quickAccessCorner"), QStringLiteral("bottomLeft"));
        if (cleanDesktop()) {
            extraSettings.insert(QStringLiteral("cleanDesktop"), true);
            extraSettings.insert(QStringLiteral("captureBackground"), QStringLiteral("Ocean"));
        }
    }
    static bool cleanDesktop() { return GetParam(); }
};

TEST_P(RecorderAppControls, TheVideoShowsWhatLiesUnderTheControls)
{
    const QColor painted(QStringLiteral("#a05030"));
    x.paintRoot(painted);
    const std::optional<QRect> controls = recordWithControls();
    ASSERT_TRUE(controls) << "the recording did not start";
    // On screen, in the recorded display, over the desktop.
    ASSERT_TRUE(QRect(640, 0, 640, 720).contains(*controls)) << controls->x() << "," << controls->y();
    QThread::msleep(1500);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
    media::FrameSource frames(asset);
    const QColor desktop = cleanDesktop() ? QColor::fromRgbF(0.17f, 0.31f, 0.43f) : painted;
    const auto expectColour = [](const QColor& seen, const QColor& wanted, const char* where) {
        EXPECT_NEAR(seen.red(), wanted.red(), 12) << where;
        EXPECT_NEAR(seen.green(), wanted.green(), 12) << where;
        EXPECT_NEAR(seen.blue(), wanted.blue(), 12) << where;
    };
    // Late in the take, with the controls up for more than a second.
    const double late = asset.duration().seconds() - 0.2;
    for (const media::FrameSource::Frame& frame : frames.frames({media::Time::fromSeconds(late, 600)})) {
        ASSERT_EQ(frame.image.size(), QSize(1280, 720));
        expectColour(frame.image.pixelColor(200, 200), screenColour, "the other program's window");
        expectColour(frame.image.pixelColor(1000, 200), desktop, "the root");
        for (const QPoint& inside : {controls->center(), controls->topLeft() + QPoint(12, 12),
                                     controls->bottomRight() - QPoint(12, 12)}) {
            expectColour(frame.image.pixelColor(inside), desktop, "the recording controls");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CleanDesktop, RecorderAppControls, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// A window recording of a window that another program's window and the recording controls cover: the video
// shows only the window's own pixels, under both covers.
class RecorderAppWindow : public RecorderApp {
protected:
    RecorderAppWindow()
    {
        withCover = false;
        moreWindows = {QStringLiteral("Recorded;normal;%1;100,100,400,300").arg(recorded.name()),
                       QStringLiteral("Other program;normal;#20c040;700,100,120,120")};
    }

    const QColor recorded{QStringLiteral("#e07818")};
};

TEST_F(RecorderAppWindow, TheVideoShowsOnlyTheWindowsOwnPixelsUnderItsCovers)
{
    // Above the backdrop.
    recordWindow(1);
    if (HasFatalFailure()) return;
    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("^Vesk · Recording$"));
    ASSERT_TRUE(panel) << "the recording did not start";
    const std::optional<QRect> controls = x.windowGeometry(*panel);
    ASSERT_TRUE(controls);

    // The window goes under the controls, and the other program's window over its top-left corner.
    const QPoint corner = controls->center() - QPoint(200, 200);
    const std::optional<QString> window = x.waitForWindow(QStringLiteral("^Recorded$"));
    const std::optional<QString> other = x.waitForWindow(QStringLiteral("^Other program$"));
    ASSERT_TRUE(window && other);
    for (const auto& [id, place] : {std::pair{*window, corner}, std::pair{*other, corner + QPoint(20, 20)}}) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"),
                          {QStringLiteral("windowmove"), id, QString::number(place.x()), QString::number(place.y())}));
        ASSERT_TRUE(waitUntil([&] { return x.windowGeometry(id).value_or(QRect()).topLeft() == place; }));
    }
    QThread::msleep(2000);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
    ASSERT_EQ(asset.uprightSize(), QSize(400, 300));
    media::FrameSource frames(asset);
    // Late in the take, long after both covers came over the window.
    for (const media::FrameSource::Frame& frame : frames.frames({media::Time::fromSeconds(asset.duration().seconds() - 0.2, 600)})) {
        for (const auto& [point, where] : {std::pair{QPoint(70, 70), "under the other program's window"},
                                           std::pair{QPoint(300, 200), "under the recording controls"},
                                           std::pair{QPoint(200, 250), "uncovered"}}) {
            const QColor seen = frame.image.pixelColor(point);
            EXPECT_TRUE(near(seen, recorded)) << where << ": " << seen.name().toStdString();
        }
    }
}

// Vesk's own windows that open while a display records, with a window manager framing them and without one: the
// controls and the restart question (the quit's alert opens the same way from the tray's Quit; no tray runs
// here). No frame shows any of them, from
// the first frame each is mapped in; the question opens clear of the controls and closes when the shortcut
// stops the recording.
class RecorderAppOwnWindows : public RecorderApp, public ::testing::WithParamInterface<bool> {
protected:
    RecorderAppOwnWindows()
    {
        // Another program's window in the corner; the desktop everywhere else is the screen's colour.
        backdrop = QStringLiteral("0,0,160,120");
        withCover = false;
        extraSettings.insert(QStringLiteral("editableRecordingCursor"), true);
    }

    void SetUp() override
    {
        if (GetParam()) {
            ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        }
        x.paintRoot(screenColour);
        RecorderApp::SetUp();
    }

    // Vesk's windows on the screen. Alerts carry no WM_NAME, which xdotool's name search reads: they are found
    // by their class.
    QStringList visible() const
    {
        return x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                 QStringLiteral("^Vesk$")})
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A window of Vesk's that opens after `before` were listed, once it is on the screen.
    std::optional<QString> opened(const QStringList& before) const
    {
        std::optional<QString> found;
        waitUntil([&] {
            for (const QString& window : visible()) {
                if (!before.contains(window)) found = window;
            }
            return found.has_value();
        }, 20000);
        return found;
    }

    // Where a window stood, with room for a window manager's frame around it.
    std::optional<QRect> stood(const QString& window) const
    {
        const std::optional<QRect> client = x.windowGeometry(window);
        if (!client) return std::nullopt;
        return client->adjusted(-8, -32, 8, 8);
    }
};

TEST_P(RecorderAppOwnWindows, NoFrameShowsThemFromTheFirstFrameTheyAreMappedIn)
{
    const std::optional<QRect> controls = recordWithControls();
    ASSERT_TRUE(controls) << "the recording did not start";
    QThread::msleep(800);

    const QStringList shown = visible();
    const std::optional<QPoint> restart = controlsButton(*controls);
    ASSERT_TRUE(restart) << "no Restart button on the controls";
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(restart->x()),
                                                  QString::number(restart->y()), QStringLiteral("click"), QStringLiteral("1")}));
    const std::optional<QString> question = opened(shown);
    ASSERT_TRUE(question) << "no restart question";
    const std::optional<QRect> questionPlace = stood(*question);
    ASSERT_TRUE(questionPlace);
    EXPECT_FALSE(questionPlace->intersects(*controls)) << "the controls cover the restart question";
    QThread::msleep(800);

    press("ctrl+shift+super+r");
    EXPECT_TRUE(waitUntil([&] { return !visible().contains(*question); }))
        << "the restart question stays after the stop";

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
    media::FrameSource frames(asset);
    std::vector<media::Time> times;
    for (int step = 0; step * (1.0 / 60) < asset.duration().seconds(); ++step) times.push_back(media::Time(step, 60));
    const QRect otherProgram(0, 0, 160 + 8, 120 + 32);
    int checked = 0;
    for (const media::FrameSource::Frame& frame : frames.frames(times)) {
        ASSERT_EQ(frame.image.size(), QSize(1280, 720));
        ++checked;
        int wrong = 0;
        QPoint first;
        for (int y = 4; y < 720; y += 16) {
            for (int x = 4; x < 1280; x += 16) {
                if (otherProgram.contains(x, y) || near(frame.image.pixelColor(x, y), screenColour)) continue;
                if (wrong++ == 0) first = QPoint(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "at " << frame.time.seconds() << " s, first at " << first.x() << "," << first.y() << ": "
                            << frame.image.pixelColor(first).name().toStdString();
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, RecorderAppOwnWindows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "None"; });

// A Tk window, which does not name its process, recorded with the editable cursor: the pointer is followed over
// it into the recording's cursor file.
class RecorderAppTk : public RecorderApp {
protected:
    RecorderAppTk()
    {
        // Too small to be offered: the Tk window is the one window to record.
        backdrop = QStringLiteral("0,0,90,50");
        withCover = false;
        extraSettings.insert(QStringLiteral("editableRecordingCursor"), true);
    }

    ~RecorderAppTk() override
    {
        tk.closeWriteChannel();
        if (!tk.waitForFinished(5000)) tk.kill();
    }

    QProcess tk;
};

TEST_F(RecorderAppTk, TheCursorIsFollowedOverAWindowThatDoesNotNameItsProcess)
{
    tk.setProcessEnvironment(x.environment());
    vesk::test::startWithTest(tk, QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, tkinter as tk
root = tk.Tk()
root.title("Tk notes")
root.geometry("420x280+300+200")
text = tk.Text(root, background="white")
text.insert("end", "Notes in a window without a process id")
text.pack(fill="both", expand=True)
root.update()
print("ready", flush=True)
root.createfilehandler(sys.stdin, tk.READABLE, lambda *_: root.destroy())
root.mainloop()
)")});
    ASSERT_TRUE(vesk::test::nextLine(tk).startsWith("ready")) << "Tk did not start";
    const std::optional<QString> window = x.waitForWindow(QStringLiteral("^Tk notes$"));
    ASSERT_TRUE(window);
    const std::optional<QRect> place = x.windowGeometry(*window);
    ASSERT_TRUE(place);

    recordWindow(0);
    if (HasFatalFailure()) return;
    for (int step = 0; step < 10; ++step) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(place->left() + 40 + 30 * step),
                                                      QString::number(place->top() + 40 + 15 * step)}));
        QThread::msleep(150);
    }
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1) << "nothing was recorded";
    EXPECT_EQ(items[0].title, QStringLiteral("Window recording — Tk notes"));
    const std::optional<RecordingPointerTrack> track =
        RecordingPointerStore::load(QDir(x.libraryFolder()).filePath(items[0].filename));
    ASSERT_TRUE(track) << "no cursor file";
    int inside = 0;
    for (const RecordingPointerSection& section : track->sections) {
        for (const RecordingPointerSample& sample : section.samples) inside += sample.visible ? 1 : 0;
    }
    EXPECT_GT(inside, 0) << "the cursor was never seen over the window";
}

// With the camera overlay on, a take carries the camera's picture in its corner; the synthetic camera stands in
// for a webcam.
class RecorderAppCamera : public RecorderApp {
protected:
    RecorderAppCamera() { useCamera(); }
};

TEST_F(RecorderAppCamera, TheTakeCarriesTheCameraInItsCorner)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    expectTheCameraInItsCorner(QDir(x.libraryFolder()).filePath(items[0].filename));
}

// Vesk killed, or its X server gone, in the middle of a take: the next start puts what was recorded into the
// library, says so, and leaves no work folder behind.
class RecorderAppCrash : public RecorderApp {
protected:
    // Starts Vesk again with this test's folders and settings, on `on`.
    void restart(const XvfbSession& on)
    {
        QProcessEnvironment environment = vesk.processEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), on.display());
        ASSERT_TRUE(on.startVesk(vesk, {}, environment));
        ASSERT_TRUE(on.waitForWindow(QStringLiteral("^Vesk$")));
    }

    // The take, between `recorded` and `pressed` seconds of it before the crash, is in the library and nothing
    // else of it is left.
    void expectRecovered(const XvfbSession& on, double recorded, double pressed)
    {
        const QList<CaptureItem> items = library(1);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].title, QStringLiteral("Recovered recording"));
        EXPECT_EQ(QSize(items[0].width, items[0].height), QSize(1280, 720));
        const QString video = QDir(x.libraryFolder()).filePath(items[0].filename);
        const double kept = media::Asset::probe(video).duration().seconds();
        std::printf("recorded %.2f to %.2f s before the crash, %.2f s recovered\n", recorded, pressed, kept);
        // Encoded as it is recorded and written in fragments of a tenth of a second: at most its last second is lost.
        EXPECT_GE(kept, recorded - 1.0);
        EXPECT_LE(kept, pressed + 0.5);
        EXPECT_EQ(test::decodeErrors(video).toStdString(), "");
        media::FrameSource frames(media::Asset::probe(video));
        for (const media::FrameSource::Frame& frame : frames.frames({media::Time::zero(), media::Time::fromSeconds(kept - 0.1, 600)})) {
            EXPECT_TRUE(near(frame.image.pixelColor(frame.image.width() / 4, frame.image.height() / 3), screenColour))
                << "at " << frame.time.seconds() << " s";
        }
        EXPECT_TRUE(shows(on, QStringLiteral("of a recording that ended unexpectedly")));
        EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
    }

    // Records for a few seconds, lets `crash` end Vesk there, starts it again on another display and checks
    // what it made of the take. With `earlierVersion`, the take's folder is moved where earlier versions made them.
    void recordCrashAndRestart(const std::function<void()>& crash, bool earlierVersion = false)
    {
        // The take starts after the press and before its controls are seen, which a busy machine can show
        // a second or more late: what was recorded lies between the two.
        QElapsedTimer sincePress;
        sincePress.start();
        QElapsedTimer clock;
        startRecording(clock);
        if (HasFatalFailure()) return;
        QThread::msleep(4000);
        const double recorded = clock.elapsed() / 1000.0;
        const double pressed = sincePress.elapsed() / 1000.0;
        crash();
        ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
        ASSERT_EQ(workFolders().size(), 1);
        EXPECT_EQ(QFileInfo(workFolders().first()).path(), workPlace());
        if (earlierVersion) {
            // Where an earlier version made it: a folder it kept must not be lost.
            const QString folder = workFolders().first();
            ASSERT_TRUE(QDir().rename(folder, QDir(x.environment().value(QStringLiteral("TMPDIR"))).filePath(QFileInfo(folder).fileName())));
        }

        XvfbSession next{QStringLiteral("1280x1024x24")};
        ASSERT_TRUE(next.isRunning());
        restart(next);
        if (HasFatalFailure()) return;
        expectRecovered(next, recorded, pressed);
    }
};

TEST_F(RecorderAppCrash, AKilledTakeIsInTheLibraryAfterTheNextStart)
{
    recordCrashAndRestart([&] { vesk.kill(); });
}

TEST_F(RecorderAppCrash, ATakeWhoseXServerWentAwayIsInTheLibraryAfterTheNextStart)
{
    recordCrashAndRestart([&] { x.stop(); });
}

TEST_F(RecorderAppCrash, ATakeAnEarlierVersionLeftInTheTemporaryFolderIsInTheLibraryAfterTheNextStart)
{
    recordCrashAndRestart([&] { vesk.kill(); }, true);
}

// The camera's pictures are kept as the screen's are: the recovered take carries the camera in its corner.
class RecorderAppCrashCamera : public RecorderAppCrash {
protected:
    RecorderAppCrashCamera() { useCamera(); }
};

TEST_F(RecorderAppCrashCamera, AKilledTakeKeepsItsCameraPicture)
{
    recordCrashAndRestart([&] { vesk.kill(); });
    if (HasFatalFailure()) return;
    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    expectTheCameraInItsCorner(QDir(x.libraryFolder()).filePath(items[0].filename));
}

// Vesk killed at or shortly after Stop or Pause, and killed again while the next start puts that take into the
// library: the start after that has every take in the library once, with its sound, and no work folder left.
class RecorderAppKills : public RecorderAppCrash, public ::testing::WithParamInterface<bool> {
protected:
    RecorderAppKills() { extraSettings.insert(QStringLiteral("microphone"), true); }

    // The start after a kill: once what the kill left is on its way into the library (or already there, or
    // nothing was left), Vesk is killed again and started once more.
    void restartThroughARecovery()
    {
        const qsizetype before = x.library().size();
        restart(x);
        if (HasFatalFailure()) return;
        QElapsedTimer clock;
        clock.start();
        // What is left of a take goes into the library once its hand-over is on the disk, and its folder is
        // removed once it is there.
        while (clock.elapsed() < 120000 && workFiles(QStringLiteral("handover.json")).isEmpty() && !workFolders().isEmpty()
               && x.library().size() == before)
            QThread::msleep(2);
        vesk.kill();
        ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
        restart(x);
    }
};

TEST_P(RecorderAppKills, EachTakeComesBackOnceWithItsSound)
{
    const bool stopped = GetParam();
    // The player keeps seconds of the tone with the server, so a busy machine never holds it back long enough for
    // the sink to run dry: from a short buffer the sink played moments of silence, after which the tone went on
    // out of step with itself.
    ASSERT_TRUE(sound.playTone(440, 600, std::nullopt));
    const int delays[] = {0, 200, 400};
    std::vector<double> recorded;
    for (const int delay : delays) {
        SCOPED_TRACE(testing::Message() << "killed " << delay << " ms after " << (stopped ? "Stop" : "Pause"));
        ASSERT_TRUE(workFolders().isEmpty()) << workFolders().join(QLatin1Char(' ')).toStdString();
        QElapsedTimer clock;
        startRecording(clock);
        if (HasFatalFailure()) return;
        QThread::msleep(2000);
        recorded.push_back(clock.elapsed() / 1000.0);
        press(stopped ? "ctrl+shift+super+r" : "ctrl+shift+super+p");
        QThread::msleep(delay);
        vesk.kill();
        ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
        restartThroughARecovery();
        if (HasFatalFailure()) return;
        const qsizetype takes = qsizetype(recorded.size());
        ASSERT_EQ(library(takes).size(), takes);
        ASSERT_TRUE(waitUntil([&] { return workFolders().isEmpty(); }, 60000)) << workFolders().join(QLatin1Char(' ')).toStdString();
    }
    // Nothing comes in late, twice.
    QThread::msleep(1000);
    const QList<CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), qsizetype(recorded.size()));
    for (qsizetype index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(items[index].title.toStdString());
        const QString video = QDir(x.libraryFolder()).filePath(items[index].filename);
        const media::Asset asset = media::Asset::probe(video);
        // Newest first.
        const double take = recorded[size_t(items.size() - 1 - index)];
        const double kept = asset.duration().seconds();
        std::printf("%s: %.2f s of %.2f s recorded\n", qPrintable(items[index].title), kept, take);
        EXPECT_GE(kept, take - 2.5);
        // The mix, then system audio and the microphone.
        ASSERT_EQ(asset.audioTracks().size(), 3u);
        // The tone is heard in the take: sound cut short where its fragments end (a second short at most, as the
        // pictures are) holds it in its middle, in each source's track.
        const media::TimeRange heard = asset.audioTracks().front().range;
        std::printf("  %.2f s of sound\n", heard.duration.seconds());
        EXPECT_GE(heard.duration.seconds(), kept - 2.5);
        ASSERT_GT(heard.duration.seconds(), 0.5);
        const size_t rate = test::SoundTrackSamples::sampleRate;
        const size_t middle = size_t((heard.start.seconds() + heard.duration.seconds() / 2) * rate);
        const auto strength = [&](const std::vector<float>& samples) {
            return test::SoundTrackSamples::strength(samples, 440, middle - rate / 4, rate / 2);
        };
        const std::vector<float> mix = test::SoundTrackSamples::read(video, 0);
        const std::vector<float> system = test::SoundTrackSamples::read(video, 1);
        const std::vector<float> microphone = test::SoundTrackSamples::read(video, 2);
        EXPECT_GT(strength(system), 0.05) << "system audio";
        EXPECT_GT(strength(microphone), 0.05) << "microphone";
        // Both sources hear the one sink a little apart, so their tones may all but cancel in the mix: it holds
        // what its sources add up to, whatever that is.
        const std::vector<float> sources = test::SoundTrackSamples::added(system, microphone);
        EXPECT_GT(strength(mix), 0.4 * strength(sources) - 0.02) << "the mix";
        EXPECT_EQ(test::decodeErrors(video).toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(End, RecorderAppKills, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Stop" : "Pause"); });

// The sound server held from before the press (system audio and the microphone on) and let go while the take is
// paused, so its sound comes to the part after the pause; Vesk killed in that part: the next start has the take
// in the library as one recording, its pictures from the first part on, its sound where it came, silent before,
// and says how far into the take the sound begins.
class RecorderAppLateSoundKill : public RecorderAppCrash {
protected:
    RecorderAppLateSoundKill() { extraSettings.insert(QStringLiteral("microphone"), true); }
};

TEST_F(RecorderAppLateSoundKill, ATakeWhoseSoundCameInAPauseComesBackAsOne)
{
    ASSERT_TRUE(sound.playTone(440, 600, std::nullopt));
    sound.hold(true);
    auto letGo = qScopeGuard([&] { sound.hold(false); });
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000);
    press("ctrl+shift+super+p");
    waitUntilPaused(1);
    if (HasFatalFailure()) return;
    letGo.dismiss();
    sound.hold(false);
    ASSERT_TRUE(waitUntil([&] { return !workFiles(QStringLiteral("*sound-*.mp4")).isEmpty(); })) << "the sound did not come";
    resume();
    if (HasFatalFailure()) return;
    QThread::msleep(2500);
    vesk.kill();
    ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
    restart(x);
    if (HasFatalFailure()) return;

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Recovered recording"));
    const QString video = QDir(x.libraryFolder()).filePath(items[0].filename);
    const media::Asset asset = media::Asset::probe(video);
    const double pictures = asset.videoTrack()->range.duration.seconds();
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    const media::TimeRange heard = asset.audioTracks().front().range;
    std::printf("%.2f s of pictures, sound to %.2f s\n", pictures, heard.end().seconds());
    // The first part whole and the second but for its last second at most.
    EXPECT_GE(pictures, 2.0 + 2.5 - 1.0);
    const size_t rate = test::SoundTrackSamples::sampleRate;
    const std::vector<float> system = test::SoundTrackSamples::read(video, 1);
    // Silent under the first part, the tone under the second.
    EXPECT_LT(test::SoundTrackSamples::strength(system, 440, rate / 2, rate / 2), 0.02);
    ASSERT_GT(heard.end().seconds(), 1.0);
    EXPECT_GT(test::SoundTrackSamples::strength(system, 440, size_t((heard.end().seconds() - 0.6) * rate), rate / 2), 0.05);
    EXPECT_EQ(test::decodeErrors(video).toStdString(), "");
    EXPECT_TRUE(shows(x, QStringLiteral("answered only")));
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
}

// A take pressed as soon as Vesk's window shows, while Vesk puts a take an earlier kill left into the library,
// killed 2.5 s after its press and at least 1.5 s after its first pictures were on the disk: the next start has
// both takes in the library, the second with all it recorded from then but its last second. With the camera and
// without.
class RecorderAppStartKills : public RecorderAppCrash, public ::testing::WithParamInterface<bool> {
protected:
    RecorderAppStartKills()
    {
        extraSettings.insert(QStringLiteral("microphone"), true);
        if (GetParam()) useCamera();
    }
};

TEST_P(RecorderAppStartKills, ATakePressedWhileARecoveryRunsComesBackFromItsPress)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000);
    vesk.kill();
    ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
    ASSERT_EQ(workFolders().size(), 1);

    restart(x);
    if (HasFatalFailure()) return;
    // The killed take, which Vesk now recovers: the pictures in its folder are not the new take's.
    const QStringList recovering = workFolders();
    QElapsedTimer sincePress;
    sincePress.start();
    press("ctrl+shift+super+r");
    // However long a busy machine takes to get there: what is promised is counted from then.
    ASSERT_TRUE(waitUntil([&] { return recordsPictures(recovering); }, 60000)) << "the take recorded nothing";
    QElapsedTimer sinceOnDisk;
    sinceOnDisk.start();
    const double onDisk = sincePress.elapsed() / 1000.0;
    QThread::msleep(std::max<qint64>(1500, 2500 - sincePress.elapsed()));
    const double pressed = sincePress.elapsed() / 1000.0;
    const double recorded = sinceOnDisk.elapsed() / 1000.0;
    vesk.kill();
    ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";
    restart(x);
    if (HasFatalFailure()) return;

    const QList<CaptureItem> items = library(2);
    ASSERT_EQ(items.size(), 2);
    // Newest first: the take pressed right after the start.
    const QString video = QDir(x.libraryFolder()).filePath(items[0].filename);
    const double kept = media::Asset::probe(video).duration().seconds();
    std::printf("first pictures on the disk %.2f s after the press, killed %.2f s after it and %.2f s after them, %.2f s recovered\n",
                onDisk, pressed, recorded, kept);
    // Encoded as it is recorded and written in fragments of a tenth of a second: at most its last second is lost.
    EXPECT_GE(kept, recorded - 1.0);
    for (const CaptureItem& item : items) EXPECT_EQ(item.title, QStringLiteral("Recovered recording"));
    EXPECT_EQ(test::decodeErrors(video).toStdString(), "");
    if (GetParam()) expectTheCameraInItsCorner(video);
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); }, 60000)) << workFolders().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Camera, RecorderAppStartKills, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// Killed after a restart, while the new take records and before it has replaced the earlier one: both takes come
// back, each under all of its own sound.
class RecorderAppCrashRestart : public RecorderAppCrash {
protected:
    void SetUp() override
    {
        // The restart question takes the keyboard as a window manager gives it.
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        RecorderAppCrash::SetUp();
    }

    qsizetype windowsShown() const
    {
        return x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                 QStringLiteral("^Vesk$")})
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    }
};

TEST_F(RecorderAppCrashRestart, BothTakesComeBackEachUnderItsOwnSound)
{
    const std::optional<QRect> controls = recordWithControls();
    ASSERT_TRUE(controls) << "the recording did not start";
    QThread::msleep(3000);
    const std::optional<QPoint> button = controlsButton(*controls);
    ASSERT_TRUE(button) << "no Restart button on the controls";
    const qsizetype before = windowsShown();
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(button->x()),
                                                  QString::number(button->y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return windowsShown() > before; })) << "no restart question";
    // Its safe answer is chosen: the other one restarts.
    press("Tab");
    press("space");
    // The new take records under a sound of its own, begun beside the earlier take's.
    ASSERT_TRUE(waitUntil([&] { return workFiles(QStringLiteral("*sound-*.mp4")).size() >= 2 && recordsPictures(); }, 20000))
        << "the new take did not start";
    QThread::msleep(3000);
    vesk.kill();
    ASSERT_TRUE(vesk.waitForFinished(30000)) << "Vesk did not end";

    XvfbSession next{QStringLiteral("1280x1024x24")};
    ASSERT_TRUE(next.isRunning());
    restart(next);
    if (HasFatalFailure()) return;
    const QList<CaptureItem> items = library(2);
    ASSERT_EQ(items.size(), 2);
    for (const CaptureItem& item : items) {
        SCOPED_TRACE(item.title.toStdString());
        const bool earlier = item.title == QStringLiteral("Recovered recording — Take 1");
        EXPECT_TRUE(earlier || item.title == QStringLiteral("Recovered recording — Take 2"));
        const QString video = QDir(x.libraryFolder()).filePath(item.filename);
        const media::Asset asset = media::Asset::probe(video);
        const double pictures = asset.videoTrack()->range.duration.seconds();
        ASSERT_FALSE(asset.audioTracks().empty());
        const double sound = asset.audioTracks().front().range.duration.seconds();
        std::printf("%s: %.2f s of pictures, %.2f s of sound\n", qPrintable(item.title), pictures, sound);
        EXPECT_GE(pictures, 2);
        // The earlier take's sound was completed at the restart; the new take's is cut where its fragments end.
        EXPECT_GE(sound, pictures - (earlier ? 0.1 : 2.5));
        EXPECT_EQ(test::decodeErrors(video).toStdString(), "");
    }
    EXPECT_TRUE(shows(next, QStringLiteral("its earlier take is in your library too")));
    EXPECT_TRUE(waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(QLatin1Char(' ')).toStdString();
}

} // namespace recorder_app_test
