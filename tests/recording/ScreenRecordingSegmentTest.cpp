/*
 * Drives a screen recording part through start, finish and cancel against fake streams, cameras
 * and pointer input, with tests raising the stream's events by hand. The fixture's segment() wires
 * the fakes into a part; launch() sets a coroutine going and outcomeOf() waits for its end, both
 * giving the way it ended as text. Tests set the stream's script before they make a part, then
 * look at the counters of the fakes, the failure count and the files left in the folder. The last
 * test runs parts through a whole session with pause and resume.
 */
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/TakeSound.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingPartNote.h"
#include "recording/RecordingSession.h"
#include "recording/ScreenRecordingSegment.h"
#include "recording/capture/RecordingPointerStore.h"
#include "support/Eventually.h"
#include "support/FakePointerInput.h"
#include "support/FakeRecordingStream.h"
#include "support/MediaFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vesk;
using vesk::test::eventually;
using vesk::test::FakePointerInput;
using vesk::test::FakeRecordingStreams;

namespace segment_test {

// A camera whose start and failures the test decides; once started it hands over one red picture.
class FakeCamera : public CameraRecording {
public:
    using CameraRecording::CameraRecording;

    // Filled in by the fixture as the camera is made, before the part can call start(), which
    // throws it instead of handing over a picture.
    std::optional<QString> startError;
    int cancels = 0;

    QCoro::Task<> start(QString deviceID) override
    {
        Q_UNUSED(deviceID);
        if (startError) throw VeskError(*startError);
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture's time of 99 s lies one second before the screen frame at 100 s that the
        // camera test delivers, so a picture is there before the first one is drawn on.
        take(picture, std::chrono::seconds(99));
        co_return;
    }
    QCoro::Task<> cancel() override
    {
        ++cancels;
        co_return;
    }
    // The error travels as an exception pointer through the callback, so nothing is thrown into
    // the test that calls this.
    void fail(const QString& sentence) const { reportFailure(std::make_exception_ptr(VeskError(sentence))); }
};

// A coroutine driven by the event loop, with what it ended with: "ok", "cancelled" or the error's text.
template<typename T>
struct Running {
    // Empty while the coroutine runs. It is set after value, so a test that sees "ok" can read
    // value.
    std::optional<QString> outcome;
    std::optional<T> value;
};

// Takes both arguments by value because the coroutine outlives the call, and a reference could
// dangle after the first suspension. Errors are turned into the outcome, since nobody awaits this
// task to receive them. Cancellation is caught first to tell it apart from ordinary errors.
template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Running<T>> running)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            running->value = co_await task;
        }
        running->outcome = QStringLiteral("ok");
    } catch (const CancellationError&) {
        running->outcome = QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        running->outcome = describe(error);
    }
}

// Takes the place of a void result, because std::optional<void> is not allowed.
struct Done {};

// Returns when the coroutine first suspends or ends, with the state it fills in. QCoro tasks start
// eagerly and go on when their Task object is dropped, so the result of drive() can be discarded;
// the shared pointer keeps the state alive for the coroutine and the test.
template<typename T>
std::shared_ptr<Running<std::conditional_t<std::is_void_v<T>, Done, T>>> launch(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        auto running = std::make_shared<Running<Done>>();
        // The lambda captures nothing and takes the task as a parameter, which is moved into the
        // coroutine frame. Captures would live in the lambda object, which is gone once this
        // function returns while the coroutine may still be suspended.
        auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<Done> {
            co_await inner;
            co_return Done{};
        };
        drive(wrapped(std::move(task)), running);
        return running;
    } else {
        auto running = std::make_shared<Running<T>>();
        drive(std::move(task), running);
        return running;
    }
}

// Gives up with a text of its own, so a coroutine that hangs shows up as a failed comparison and
// does not block the test run.
template<typename T>
QString outcomeOf(QCoro::Task<T> task)
{
    const auto running = launch(std::move(task));
    if (!eventually([&] { return running->outcome.has_value(); })) return QStringLiteral("still running");
    return *running->outcome;
}

class ScreenRecordingSegmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture video goes to a folder of its own, so the part folder holds only what the
        // parts and the tests put there.
        test::MediaFixture fixture;
        streams.script.fixture = fixture.write(fixtures.filePath(QStringLiteral("part.mp4")));
    }

    // Makes a new part over the same fakes, so made[0] and cameras[0] belong to the first part of
    // a test and later parts append their own. The cursor target covers the same 160 x 96 area as
    // the recorded picture.
    std::shared_ptr<ScreenRecordingSegment> segment(bool camera = false, bool cursor = false,
                                                    std::chrono::milliseconds timeout = RecordingSignal::defaultTimeout,
                                                    std::shared_ptr<media::TakeSound> sound = nullptr, bool soundLater = false)
    {
        ScreenStream::Configuration configuration;
        configuration.sourceRect = QRect(0, 0, 160, 96);
        configuration.size = QSize(160, 96);
        configuration.takeSound = std::move(sound);
        configuration.soundLater = soundLater;
        ScreenRecordingSegment::Services services;
        services.stream = streams.maker();
        services.camera = [this](const CameraOverlayOptions& options, QSize pictureSize, CameraRecording::Failed failed) {
            // Copied before failed is moved into the camera. Through the copy a test can report a
            // failure under any camera id, not just that of the camera made here.
            cameraReports = failed;
            auto made = std::make_shared<FakeCamera>(options, pictureSize, std::move(failed));
            made->startError = cameraStartError;
            cameras.push_back(made);
            return made;
        };
        services.pointerInput = &pointer;
        services.signalTimeout = timeout;
        auto made = ScreenRecordingSegment::make(configuration, folder.path(),
                                                 camera ? std::optional(QStringLiteral("camera-0")) : std::nullopt, {},
                                                 cursor ? std::optional(RecordingPointerTarget::area(QRectF(0, 0, 160, 96)))
                                                        : std::nullopt,
                                                 false, services);
        // Lets a test tell an end that nobody asked for from one that finish() or cancel() brought
        // about, which must leave the count alone.
        made->failureHandler = [this] { ++failures; };
        return made;
    }

    // Matches the name prefix and not the extension, so other leftovers that carry the part's
    // prefix are found as well as the video.
    QStringList partFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("part-*")}, QDir::Files);
    }

    QTemporaryDir folder;
    QTemporaryDir fixtures;
    FakeRecordingStreams streams;
    FakePointerInput pointer;
    std::optional<QString> cameraStartError;
    std::vector<std::shared_ptr<FakeCamera>> cameras;
    // The failure callback the segment gave its last camera.
    CameraRecording::Failed cameraReports;
    int failures = 0;
};

TEST_F(ScreenRecordingSegmentTest, AFinishedPartIsCheckedAndEveryFinishGetsTheSamePart)
{
    const auto part = segment();
    EXPECT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    ASSERT_EQ(streams.made.size(), 1u);
    EXPECT_TRUE(streams.made[0]->observers.empty()) << "no screen clock without camera or cursor";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^part-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.mp4$"))
                    .match(QFileInfo(part->url()).fileName())
                    .hasMatch());

    // Both calls are launched before either is awaited, so the second can meet a finish under way.
    // They must share one stop of the stream and one result.
    const auto first = launch(part->finish());
    const auto second = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return first->outcome && second->outcome; }));
    ASSERT_EQ(*first->outcome, QStringLiteral("ok"));
    EXPECT_EQ(*second->outcome, QStringLiteral("ok"));
    EXPECT_EQ(first->value, second->value);
    EXPECT_EQ(first->value->url, part->url());
    EXPECT_FALSE(first->value->camera);
    EXPECT_FALSE(first->value->warning);
    EXPECT_EQ(streams.made[0]->stops, 1);
    EXPECT_EQ(failures, 0) << "the end that finish() asked for is no failure";
    EXPECT_TRUE(QFile::exists(part->url()));
}

TEST_F(ScreenRecordingSegmentTest, OnlyThePartThatEndsTheTakeCompletesItsSound)
{
    const auto sound = std::make_shared<media::TakeSound>(folder.filePath(QStringLiteral("sound.mp4")),
                                                          std::vector<QString>{QStringLiteral("System audio")});
    // One second of sound: sampleRate values for each channel. The part of the sound then ends at
    // sampleRate, which is counted per channel and not per value.
    const std::vector<float> second(size_t(media::TakeSound::sampleRate * media::TakeSound::channels), 0.25f);
    sound->add(0, 0, second);
    sound->endPart(media::TakeSound::sampleRate);

    const auto paused = segment(false, false, RecordingSignal::defaultTimeout, sound);
    ASSERT_EQ(outcomeOf(paused->start()), QStringLiteral("ok"));
    ASSERT_EQ(outcomeOf(paused->finish()), QStringLiteral("ok"));
    EXPECT_FALSE(QFile::exists(sound->path())) << "the next part goes on with the take's sound";

    const auto last = segment(false, false, RecordingSignal::defaultTimeout, sound);
    ASSERT_EQ(outcomeOf(last->start()), QStringLiteral("ok"));
    // Has to be said before finish(). The first part finished without it and left the sound open,
    // so no file was at its path yet.
    last->endsTake();
    const auto finished = launch(last->finish());
    ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); }));
    ASSERT_EQ(*finished->outcome, QStringLiteral("ok"));
    EXPECT_EQ(finished->value->sound, sound);
    EXPECT_TRUE(QFile::exists(sound->path())) << "the take's sound is complete once its last part is";
    // The part has already completed the sound; completing it once more must not throw.
    EXPECT_NO_THROW(sound->finish());
    EXPECT_FALSE(media::Asset::probe(sound->path()).audioTracks().empty());
}

TEST_F(ScreenRecordingSegmentTest, StartWaitsForTheOutputsReport)
{
    struct Case {
        const char* name;
        bool early;
        bool report;
        std::chrono::milliseconds timeout;
        QString expected;
    };
    for (const Case& c : {Case{"early report is remembered", true, true, std::chrono::milliseconds(500), QStringLiteral("ok")},
                          Case{"no report times out", false, false, std::chrono::milliseconds(40), RecordingSignal::timeoutSentence()}}) {
        // In the first case the report comes before start() waits for it, and were it not
        // remembered, the wait would run into its 500 ms limit. In the second no report comes at
        // all, and 40 ms keeps the test short.
        streams.script.startEarly = c.early;
        streams.script.reportStart = c.report;
        const auto part = segment(false, false, c.timeout);
        EXPECT_EQ(outcomeOf(part->start()), c.expected) << c.name;
        // A start that timed out needs the cancel too: the folder must hold no part files after
        // either case.
        EXPECT_EQ(outcomeOf(part->cancel()), QStringLiteral("ok")) << c.name;
    }
    EXPECT_TRUE(partFiles().isEmpty());
}

TEST_F(ScreenRecordingSegmentTest, CancellingDuringTheStartWaitStopsAndDeletesEverything)
{
    // Without a report the start stays in its wait. The test goes on once the stream's start was
    // called, so the cancel arrives during that wait.
    streams.script.reportStart = false;
    const auto part = segment(true);
    const auto starting = launch(part->start());
    ASSERT_TRUE(eventually([&] { return !streams.made.empty() && streams.made[0]->starts == 1; }));
    const auto first = launch(part->cancel());
    const auto second = launch(part->cancel());
    ASSERT_TRUE(eventually([&] { return starting->outcome && first->outcome && second->outcome; }));
    EXPECT_EQ(*starting->outcome, QStringLiteral("cancelled"));
    EXPECT_EQ(streams.made[0]->stops, 1);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0]->cancels, 1) << "cancelling twice runs once";
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_EQ(outcomeOf(part->finish()), QStringLiteral("cancelled")) << "finish after cancel";
    EXPECT_EQ(streams.made[0]->stops, 1) << "finish after cancel does not touch the stream";
}

TEST_F(ScreenRecordingSegmentTest, OnlyAnEndNobodyAskedForIsAFailure)
{
    const auto part = segment();
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    // Raised with no finish() under way, so the part takes it for an unwanted end, although the
    // event itself carries no error.
    streams.made[0]->events.didFinishRecording();
    ASSERT_TRUE(eventually([&] { return failures == 1; }));

    const auto other = segment();
    ASSERT_EQ(outcomeOf(other->start()), QStringLiteral("ok"));
    ASSERT_EQ(outcomeOf(other->finish()), QStringLiteral("ok"));
    // Reports about a stream the part no longer has change nothing.
    streams.made[1]->events.didFailRecording(QStringLiteral("Late."));
    streams.made[1]->events.didFinishRecording();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
}

TEST_F(ScreenRecordingSegmentTest, AStreamThatStopsOnItsOwnKeepsItsPartWithTheReason)
{
    const auto part = segment();
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    // The stop counts as one failure, yet what was recorded up to then is kept: the finish that
    // follows succeeds and carries the reason as its warning.
    streams.made[0]->events.didStopWithError(QStringLiteral("The recorded window was closed."));
    ASSERT_TRUE(eventually([&] { return failures == 1; }));
    const auto finished = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); }));
    ASSERT_EQ(*finished->outcome, QStringLiteral("ok"));
    EXPECT_EQ(finished->value->warning, QStringLiteral("The recorded window was closed."));
    EXPECT_TRUE(QFile::exists(part->url()));

    // Before the output started, the start fails with it.
    streams.script.reportStart = false;
    const auto early = segment();
    const auto starting = launch(early->start());
    ASSERT_TRUE(eventually([&] { return streams.made.size() == 2 && streams.made[1]->starts == 1; }));
    streams.made[1]->events.didStopWithError(QStringLiteral("The recorded display was disconnected."));
    ASSERT_TRUE(eventually([&] { return starting->outcome.has_value(); }));
    EXPECT_EQ(*starting->outcome, QStringLiteral("The recorded display was disconnected."));
}

TEST_F(ScreenRecordingSegmentTest, AnOutputFailureEndsTheFinishWithItsSentenceAndKeepsTheFile)
{
    // Holding back the finish report leaves finish() waiting after the stream has stopped, and the
    // failure has to reach it there. The file stays, unlike after a cancel.
    streams.script.reportFinish = false;
    const auto part = segment();
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    const auto finishing = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return streams.made[0]->stops == 1; }));
    streams.made[0]->events.didFailRecording(QStringLiteral("The disk is full."));
    ASSERT_TRUE(eventually([&] { return finishing->outcome.has_value(); }));
    EXPECT_EQ(*finishing->outcome, QStringLiteral("The disk is full."));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(QFile::exists(part->url()));
}

TEST_F(ScreenRecordingSegmentTest, CancellingDuringTheFinishDeletesTheFilesOnceItEnded)
{
    streams.script.reportFinish = false;
    const auto part = segment();
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    const auto finishing = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return streams.made[0]->stops == 1; }));
    // This part records no cursor, so the test puts a file at the cursor path itself to see that
    // cancel() removes it along with the video.
    QFile cursor(RecordingPointerStore::cursorPath(part->url()));
    ASSERT_TRUE(cursor.open(QIODevice::WriteOnly));
    cursor.close();
    EXPECT_EQ(outcomeOf(part->cancel()), QStringLiteral("ok"));
    ASSERT_TRUE(finishing->outcome.has_value()) << "cancel() returns after the finish ended";
    EXPECT_EQ(*finishing->outcome, QStringLiteral("cancelled"));
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_FALSE(cursor.exists());
}

TEST_F(ScreenRecordingSegmentTest, CursorTroubleLeavesAUsablePartWithOneWarning)
{
    // Cursor times count from the first screen frame. Without one no valid cursor track comes
    // about, so the part is kept without a cursor file and the warning is the prefix followed by
    // the track's own sentence. Adding a camera to the same situation must not add a second
    // sentence.
    const QString cursorLost = ScreenRecordingSegment::cursorLostPrefix() + RecordingPointerTrack::invalidSentence();
    const std::vector<std::chrono::nanoseconds> oneFrame{std::chrono::seconds(100)};
    struct Case {
        const char* name;
        bool camera;
        std::vector<std::chrono::nanoseconds> frames;
        std::optional<QString> warning;
        bool cursorFile;
    };
    for (const Case& c : {
             Case{"cursor without a screen frame", false, {}, cursorLost, false},
             Case{"cursor and camera without a screen frame", true, {}, cursorLost, false},
             Case{"cursor with a screen frame", false, oneFrame, std::nullopt, true},
         }) {
        streams.script.frames = c.frames;
        const auto part = segment(c.camera, true);
        ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok")) << c.name;
        const auto finished = launch(part->finish());
        ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); })) << c.name;
        ASSERT_EQ(*finished->outcome, QStringLiteral("ok")) << c.name;
        EXPECT_EQ(finished->value->warning, c.warning) << c.name;
        EXPECT_EQ(QFile::exists(RecordingPointerStore::cursorPath(part->url())), c.cursorFile) << c.name;
        if (c.cursorFile) { EXPECT_TRUE(RecordingPointerStore::load(part->url()).has_value()) << c.name; }
    }
}

// The camera is drawn into the part's own pictures: the part needs no composite, and its cursor file says where
// the camera's square covers the picture.
TEST_F(ScreenRecordingSegmentTest, ACameraPartHasTheCameraInItsPicturesAndItsCursorFileKnowsWhere)
{
    // This first screen frame is time 0 of the part, which is why pictures drawn at 100.2 and
    // 100.5 appear as 0.2 and 0.5 in the cursor file.
    streams.script.frames = {std::chrono::seconds(100)};
    const auto part = segment(true, true);
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    const auto& overlay = streams.made[0]->configuration.overlay;
    ASSERT_TRUE(overlay) << "the camera is drawn as the pictures are";
    // The middle of the camera's square has to turn red, while the pixel at (2, 2) lies outside
    // the square and has to stay gray.
    const QPoint square = CameraOverlayOptions().topLeftRect(QSizeF(160, 96)).center().toPoint();
    for (const double at : {100.2, 100.5}) {
        QImage picture(160, 96, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // The test calls the overlay in place of a stream that hands over its pictures with their
        // times. These two calls are what sets the camera's bounds checked below.
        overlay(picture, std::chrono::nanoseconds(qint64(at * 1e9)));
        EXPECT_EQ(picture.pixelColor(square), QColor(Qt::red)) << at;
        EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::gray)) << at;
    }
    const auto finished = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); }));
    ASSERT_EQ(*finished->outcome, QStringLiteral("ok"));
    EXPECT_FALSE(finished->value->camera) << "nothing left to composite";
    EXPECT_FALSE(finished->value->warning);
    const std::optional<RecordingPointerTrack> track = RecordingPointerStore::load(part->url());
    ASSERT_TRUE(track);
    ASSERT_EQ(track->sections.size(), 1);
    const RecordingPointerSection& section = track->sections.first();
    EXPECT_EQ(section.camera, CameraOverlayOptions());
    ASSERT_TRUE(section.cameraStart && section.cameraEnd);
    // The camera counts as shown from the first picture it was drawn on, not from the start of the
    // part.
    EXPECT_NEAR(*section.cameraStart, 0.2, 1e-6);
    // Up to a picture past the last one the camera was drawn on.
    EXPECT_NEAR(*section.cameraEnd, 0.5 + 1.0 / 30, 1e-6);
}

TEST_F(ScreenRecordingSegmentTest, OnlyTheCurrentCamerasFailureStopsThePartAndIsSaid)
{
    streams.script.frames = {std::chrono::seconds(3)};
    const auto part = segment(true);
    ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok"));
    // A report tagged with another camera recording's id is ignored.
    cameraReports(QUuid::createUuid(), std::make_exception_ptr(VeskError(QStringLiteral("An earlier camera."))));
    EXPECT_EQ(failures, 0);
    // This report bears the camera's own id and is counted at once, without a turn of the event
    // loop.
    cameras[0]->fail(QStringLiteral("The camera was disconnected."));
    EXPECT_EQ(failures, 1);
    streams.made[0]->events.warning(QStringLiteral("System audio cannot be recorded."));
    QCoreApplication::processEvents();

    const auto finished = launch(part->finish());
    ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); }));
    ASSERT_EQ(*finished->outcome, QStringLiteral("ok"));
    EXPECT_FALSE(finished->value->camera);
    // The stream's warning comes first although the camera failed before it, so the order is by
    // source and not by time. The stream's warning also left the failure count at 1.
    EXPECT_EQ(finished->value->warning, QStringLiteral("System audio cannot be recorded. The camera was disconnected."));

    const auto cancelled = segment(true);
    ASSERT_EQ(outcomeOf(cancelled->start()), QStringLiteral("ok"));
    EXPECT_EQ(outcomeOf(cancelled->cancel()), QStringLiteral("ok"));
    cameras.back()->fail(QStringLiteral("After the end."));
    EXPECT_EQ(failures, 1) << "a failure after cancel() is ignored";
}

// The screen is recorded while the camera starts; a camera that cannot start fails the part's start, and the
// cancel that follows leaves nothing of the part.
TEST_F(ScreenRecordingSegmentTest, AFailingCameraStartFailsThePartStart)
{
    cameraStartError = QStringLiteral("The camera could not start. It may be in use by another app.");
    const auto part = segment(true);
    EXPECT_EQ(outcomeOf(part->start()), *cameraStartError);
    // The failed start leaves the cleaning up to cancel(), which also cancels the camera that
    // never came to run.
    EXPECT_EQ(outcomeOf(part->cancel()), QStringLiteral("ok"));
    EXPECT_EQ(cameras[0]->cancels, 1);
    EXPECT_TRUE(partFiles().isEmpty());
}

// A take's first part records before the take's sound has come: its start returns with its pictures, and its
// note says the sound is awaited, so that a crash before it comes says the sound was lost. Sound given while the
// part records is the part's and named in its note with when it came; given once the part was told to end, it is
// not taken. The note names the part's take throughout.
TEST_F(ScreenRecordingSegmentTest, APartWhoseSoundComesLaterRecordsMeanwhile)
{
    const auto sound = std::make_shared<media::TakeSound>(folder.filePath(QStringLiteral("sound-1.mp4")),
                                                          std::vector<QString>{QStringLiteral("System audio")});
    // Reads the note from disk each time, so the checks see what would be left after a crash and
    // not what the part holds in memory.
    const auto noteOf = [](const ScreenRecordingSegment& part) { return RecordingPartNote::read(RecordingPartNote::path(part.url())); };
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "after its end" : "while it records");
        const auto part = segment(false, false, RecordingSignal::defaultTimeout, nullptr, true);
        part->setTake(2);
        ASSERT_EQ(outcomeOf(part->start()), QStringLiteral("ok")) << "the part waited for its sound";
        const std::optional<RecordingPartNote::Place> before = noteOf(*part);
        ASSERT_TRUE(before);
        EXPECT_TRUE(before->soundAwaited);
        EXPECT_TRUE(before->sound.isEmpty());
        EXPECT_EQ(before->take, 2);
        EXPECT_EQ(before->heard, 0);
        // In the second round the part is told to end before the sound comes. hear() then returns
        // false, and the note goes on saying that the sound is awaited.
        if (ended) part->endAt(std::chrono::steady_clock::now().time_since_epoch());
        EXPECT_EQ(part->hear(nullptr, sound), !ended);
        const std::optional<RecordingPartNote::Place> after = noteOf(*part);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->soundAwaited, ended);
        EXPECT_EQ(after->sound, ended ? QString() : QStringLiteral("sound-1.mp4"));
        EXPECT_EQ(after->began, before->began);
        EXPECT_EQ(after->take, 2);
        // Sound that was taken has a time at or after the part's beginning. Sound that was refused
        // leaves heard before began, so the comparison holds in the first round alone.
        EXPECT_EQ(after->heard >= after->began, !ended) << after->heard;
        const auto finished = launch(part->finish());
        ASSERT_TRUE(eventually([&] { return finished->outcome.has_value(); }));
        ASSERT_EQ(*finished->outcome, QStringLiteral("ok"));
        EXPECT_EQ(finished->value->sound, ended ? nullptr : sound);
        EXPECT_FALSE(part->hear(nullptr, sound)) << "a finished part takes no sound";
    }
}

TEST_F(ScreenRecordingSegmentTest, ASessionRecordsPartsThroughSegmentsAndSavesThemJoined)
{
    auto session = std::make_shared<RecordingSession>();
    RecordingSession::Phase phase = RecordingSession::Phase::idle;
    std::optional<RecordingSession::Outcome> outcome;
    const QString directory = folder.path();
    // The session gets a maker for parts, one function to join them and one to discard restarted
    // ones, and callbacks for phase and outcome. The maker is called anew after the pause, so this
    // run records two parts. The callbacks write to locals of this test, which therefore waits for
    // the outcome before it leaves.
    const bool started = session->start([this] { return segment(); },
                                        [directory](QList<RecordingPart> parts) { return RecordingAssembly::finish(std::move(parts), directory); },
                                        [directory](const QList<RecordingPart>& parts) { RecordingAssembly::discardRestartedParts(parts, directory); },
                                        [&phase](RecordingSession::Phase now) { phase = now; },
                                        [&outcome](const RecordingSession::Outcome& ended) { outcome = ended; });
    ASSERT_TRUE(started);
    ASSERT_TRUE(eventually([&] { return phase == RecordingSession::Phase::recording; }));
    // Each request waits until the phase callback has shown the state it needs, and its return
    // value says whether the session accepted it.
    ASSERT_TRUE(session->pause());
    ASSERT_TRUE(eventually([&] { return phase == RecordingSession::Phase::paused; }));
    ASSERT_TRUE(session->resume());
    ASSERT_TRUE(eventually([&] { return phase == RecordingSession::Phase::recording; }));
    ASSERT_TRUE(session->stop());
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));

    ASSERT_EQ(outcome->kind, RecordingSession::Outcome::Kind::saved) << describe(outcome->error).toStdString();
    ASSERT_EQ(outcome->result.files.size(), 1);
    EXPECT_FALSE(outcome->result.warning);
    // The two parts, from before and after the pause, come out as one file of 2 s.
    EXPECT_EQ(media::Asset::probe(outcome->result.files.first()).videoTrack()->range.duration, media::Time(2, 1));
    EXPECT_EQ(partFiles().filter(QStringLiteral(".mp4")).size(), 2) << "the parts stay for the recorder to remove with its folder";
}

} // namespace segment_test
