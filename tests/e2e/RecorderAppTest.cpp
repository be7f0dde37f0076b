// The real Vesk records the display from its global shortcuts on a private Xvfb with a private PulseAudio
// daemon: the take lands in the library as one video of the screen, and a pause leaves its time out.
#include "app/ShortcutManager.h"
#include "library/CameraOverlayOptions.h"
#include "library/CaptureItem.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "support/HelperProcess.h"
#include "support/PulseAudioSession.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace recorder_app_test {

using namespace vesk;
using vesk::test::HelperProcess;
using vesk::test::PulseAudioSession;
using vesk::test::waitUntil;
using vesk::test::XvfbSession;

const QColor screenColour(QStringLiteral("#2080c0"));

class RecorderApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(sound.isRunning()) << "PulseAudio did not start";
        colours = std::make_unique<HelperProcess>(x, QStringLiteral("screen_fixture"),
                                                  QStringList{QStringLiteral("backdrop;normal;#2080c0;") + backdrop});
        ASSERT_EQ(colours->waitFor(QStringLiteral("ready")), QStringLiteral("ready"));

        // The default shortcuts, and one more to pause and resume: Ctrl+Shift+Super+P.
        ShortcutManager::Map shortcuts = ShortcutManager::defaults();
        shortcuts[CaptureAction::pauseRecording] = CaptureShortcut{
            35, CaptureShortcut::control | CaptureShortcut::shift | CaptureShortcut::command, QStringLiteral("P")};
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
        ASSERT_TRUE(x.startVesk(vesk, {}, environment));
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
    }

    void TearDown() override
    {
        // A recording still under way holds the quit back.
        vesk.terminate();
        if (!vesk.waitForFinished(15000)) {
            ADD_FAILURE() << "Vesk did not quit";
            vesk.kill();
            vesk.waitForFinished();
        }
    }

    void press(const char* keys) { ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)})); }

    // Starts a display recording and returns once it records.
    void startRecording(QElapsedTimer& clock)
    {
        press("ctrl+shift+super+r");
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk · Recording$"))) << "the recording did not start";
        clock.start();
    }

    // The library's records once there are `count`, or what it holds after 30 s.
    QList<CaptureItem> library(qsizetype count) const
    {
        waitUntil([&] { return x.library().size() >= count; }, 30000);
        return x.library();
    }

    QStringList workFolders() const
    {
        return QDir(x.environment().value(QStringLiteral("TMPDIR"))).entryList({QStringLiteral("Vesk-recording-*")}, QDir::Dirs);
    }

    // The files of the recording under way: finished parts, or the hidden files of parts being written.
    QStringList workFiles(const QString& pattern) const
    {
        QStringList files;
        const QDir temporary(x.environment().value(QStringLiteral("TMPDIR")));
        for (const QString& folder : workFolders()) {
            const QDir work(temporary.filePath(folder));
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

    // The recorded video's length, and whether it shows the screen's colour throughout.
    void expectVideo(const CaptureItem& item, double seconds, double tolerance)
    {
        EXPECT_TRUE(item.isVideo);
        EXPECT_EQ(item.title, QStringLiteral("Screen recording"));
        EXPECT_EQ(QSize(item.width, item.height), QSize(1280, 720));
        const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(item.filename));
        const double duration = asset.duration().seconds();
        EXPECT_NEAR(duration, seconds, tolerance);
        media::FrameSource frames(asset);
        const std::vector<media::Time> times{media::Time::fromSeconds(0.1, 600),
                                             media::Time::fromSeconds(duration / 2, 600),
                                             media::Time::fromSeconds(std::max(0.1, duration - 0.2), 600)};
        for (const media::FrameSource::Frame& frame : frames.frames(times)) {
            // Away from the pointer in the middle and the recording controls in a corner.
            const QColor seen = frame.image.pixelColor(frame.image.width() / 4, frame.image.height() / 3);
            EXPECT_NEAR(seen.red(), screenColour.red(), 12);
            EXPECT_NEAR(seen.green(), screenColour.green(), 12);
            EXPECT_NEAR(seen.blue(), screenColour.blue(), 12);
        }
    }

    // Where the screen's colour is, settings besides the shortcuts, and Vesk's environment; set before SetUp.
    QString backdrop = QStringLiteral("0,0,1280,720");
    QJsonObject extraSettings;
    std::vector<std::pair<QString, QString>> extraEnvironment;

    XvfbSession x{QStringLiteral("1280x720x24")};
    PulseAudioSession sound;
    std::unique_ptr<HelperProcess> colours;
    QProcess vesk;
};

TEST_F(RecorderApp, TheShortcutRecordsTheDisplayIntoTheLibrary)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(2000 - std::min<qint64>(clock.elapsed(), 2000));
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    expectVideo(items[0], 2.0, 0.3);
    EXPECT_TRUE(workFolders().isEmpty()) << workFolders().join(' ').toStdString();
}

TEST_F(RecorderApp, APauseLeavesItsTimeOutOfTheVideo)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    QThread::msleep(1000);
    const double paused = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+p");
    // Paused once the first part's file is complete; a press before that would be ignored.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList parts = workFiles(QStringLiteral("part-*.mp4"));
        return parts.size() == 1 && playable(parts[0]) && workFiles(QStringLiteral(".vesk-write-*")).isEmpty();
    })) << "the recording did not pause";
    QThread::msleep(1000);
    press("ctrl+shift+super+p");
    ASSERT_TRUE(waitUntil([&] { return !workFiles(QStringLiteral(".vesk-write-*")).isEmpty(); }))
        << "the recording did not resume";
    const double resumed = clock.elapsed() / 1000.0;
    QThread::msleep(1000);
    const double stopped = clock.elapsed() / 1000.0;
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    // The two runs joined into one video, without the time in between.
    EXPECT_GT(resumed - paused, 1.0);
    expectVideo(items[0], paused + (stopped - resumed), 0.35);
    EXPECT_TRUE(workFolders().isEmpty()) << workFolders().join(' ').toStdString();
}

// With the clean desktop in Ocean, the root shows the background colour in the video, another program's window
// stays, and the recording controls, which Vesk keeps on screen, are left out wherever they are.
class RecorderAppCleanDesktop : public RecorderApp {
protected:
    RecorderAppCleanDesktop()
    {
        backdrop = QStringLiteral("0,0,640,720");
        extraSettings.insert(QStringLiteral("cleanDesktop"), true);
        extraSettings.insert(QStringLiteral("captureBackground"), QStringLiteral("Ocean"));
    }
};

TEST_F(RecorderAppCleanDesktop, TheVideoShowsTheBackgroundForTheRootAndVesksOwnWindows)
{
    QElapsedTimer clock;
    startRecording(clock);
    if (HasFatalFailure()) return;
    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("^Vesk · Recording$"));
    ASSERT_TRUE(panel);
    // On screen, in the recorded display.
    const std::optional<QRect> controls = x.windowGeometry(*panel);
    ASSERT_TRUE(controls);
    ASSERT_TRUE(QRect(0, 0, 1280, 720).contains(*controls)) << controls->x() << "," << controls->y();
    QThread::msleep(1500);
    press("ctrl+shift+super+r");

    const QList<CaptureItem> items = library(1);
    ASSERT_EQ(items.size(), 1);
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
    media::FrameSource frames(asset);
    const QColor ocean = QColor::fromRgbF(0.17f, 0.31f, 0.43f);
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
        expectColour(frame.image.pixelColor(1000, 200), ocean, "the root");
        for (const QPoint& inside : {controls->center(), controls->topLeft() + QPoint(12, 12),
                                     controls->bottomRight() - QPoint(12, 12)}) {
            expectColour(frame.image.pixelColor(inside), ocean, "the recording controls");
        }
    }
}

// With the camera overlay on, a take carries the camera's picture in its corner; the synthetic camera stands in
// for a webcam.
class RecorderAppCamera : public RecorderApp {
protected:
    RecorderAppCamera()
    {
        extraSettings.insert(QStringLiteral("cameraEnabled"), true);
        extraEnvironment.emplace_back(QStringLiteral("VESK_SYNTHETIC_CAMERA"), QStringLiteral("1"));
    }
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
    const media::Asset asset = media::Asset::probe(QDir(x.libraryFolder()).filePath(items[0].filename));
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

} // namespace recorder_app_test
