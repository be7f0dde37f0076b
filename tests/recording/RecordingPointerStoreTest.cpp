/*
 * Exercises how a pointer track is stored as a binary property list beside its video, and how
 * loading depends on that video being unchanged. The fixture gives a test its own temporary folder
 * holding a nine-byte video with a fixed modification time. A test then writes a cursor file,
 * either from the encoder or built by hand, and loads it through the video's path. Both kinds are
 * stamped with the video's size and time at the moment they are built, so the video has to be in
 * place first and a later change to it turns loading into a refusal.
 */
#include "recording/capture/RecordingPointerStore.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/plist/PropertyListWriter.h"
#include "recording/edit/RecordingProjectStore.h"

#include "support/ErrorSentence.h"
#include "support/PointerTrackFixture.h"
#include "support/PythonOracle.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>

using namespace vesk;
using vesk::test::errorSentence;
using vesk::test::shortPointerTrack;

namespace {

// Replaces the file without truncating it in place, which makes some file systems flush it to disk.
void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    // A fatal assertion leaves only this helper, not the calling test, so a failed open shows up
    // as a failure here and the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets the access and the modification time to the same instant. Writing a file renews its
// modification time, so this has to come after writePlain on the same path, never before.
void setModified(const QString& path, std::int64_t seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A track spanning two sections, the second with the camera picture in part of it.
RecordingPointerTrack twoSectionTrack()
{
    RecordingPointerTrack track = shortPointerTrack();
    track.duration = 20;
    RecordingPointerSection second;
    second.start = 10;
    second.end = 19.5;
    second.scale = 0.5;
    // These values need the full precision of a double: storing them as floats would make the
    // round trip unequal.
    second.samples = {{10, 1, 1, true}, {10.016666666666666, 0.123456789012345, 0.987654321, true}};
    // Two clicks at one time are valid, and the higher button comes first here, so sorting them by
    // button while storing would break the comparison.
    second.clicks = {{11, 0.5, 0.5, 31}, {11, 0.5, 0.5, 2}};
    second.camera = CameraOverlayOptions{CameraPosition::topLeft, CameraShape::rounded, 0.45, false};
    second.cameraStart = 12;
    second.cameraEnd = 19.5;
    track.sections.append(second);
    return track;
}

// GoogleTest builds a new fixture object for each test, so no cursor file is carried over from one
// test to the next.
class RecordingPointerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePlain(video, "mp4 bytes");
        // The time has a part below the second, so an identity that kept whole seconds could not
        // tell apart the changes made in the tests.
        setModified(video, 1'765'000'000, 123'456'789);
    }

    QString cursorPath() const { return RecordingPointerStore::cursorPath(video); }
    std::optional<RecordingPointerTrack> load() const { return RecordingPointerStore::load(video); }

    // A cursor file written field by field, for files our encoder would never make.
    struct Shape {
        // Without a value the version key is left out altogether, which is a different case from a
        // wrong number.
        std::optional<std::int64_t> version = 1;
        // Sections last one second each and lie end to end, so this count is also the track's
        // duration.
        int sections = 1;
        // Samples of the first section, all one shared sample object.
        int sharedSamples = 1;
        // Keys the samples hold beyond their own four.
        int extraSampleKeys = 0;
    };
    // Builds the property list from the inside out, because a container is made from references to
    // values already added. The defaults give a file that loads, so a test that changes one field
    // knows what caused a refusal.
    QByteArray handMade(const Shape& shape) const
    {
        const FileIdentity identity = RecordingProjectStore::identity(video);
        PropertyListWriter plist;
        using Ref = PropertyListWriter::Ref;
        const auto key = [&](const char* name) { return plist.string(QLatin1String(name)); };
        std::vector<Ref> sections;
        for (int index = 0; index < shape.sections; ++index) {
            std::vector<Ref> sampleKeys{key("time"), key("x"), key("y"), key("visible")};
            std::vector<Ref> sampleValues{plist.real(index), plist.real(0), plist.real(0), plist.boolean(false)};
            for (int extra = 0; extra < shape.extraSampleKeys; ++extra) {
                // Extra keys go to the front, so a reader going through the keys in order meets
                // them before the four it needs. Keys and values are inserted alike, which keeps
                // the pairs aligned.
                sampleKeys.insert(sampleKeys.begin(), plist.string(QStringLiteral("extra%1").arg(extra)));
                sampleValues.insert(sampleValues.begin(), plist.real(extra));
            }
            const Ref sample = plist.dictionary(sampleKeys, sampleValues);
            // Repeats one reference rather than one object: the file grows by a reference per
            // sample, while a reader that expands them gets a full sample each time. Sections
            // after the first hold a single sample.
            const std::vector<Ref> samples(std::size_t(index == 0 ? shape.sharedSamples : 1), sample);
            sections.push_back(plist.dictionary(
                std::vector<Ref>{key("start"), key("end"), key("scale"), key("samples"), key("clicks")},
                std::vector<Ref>{plist.real(index), plist.real(index + 1), plist.real(1), plist.array(samples), plist.array({})}));
        }
        const Ref options = plist.dictionary(
            std::vector<Ref>{key("visible"), key("size"), key("smooth"), key("clicks"), key("style")},
            std::vector<Ref>{plist.boolean(true), plist.real(1), plist.boolean(true), plist.boolean(true), plist.string(QStringLiteral("arrow"))});
        const Ref track = plist.dictionary(std::vector<Ref>{key("duration"), key("sections"), key("defaultOptions")},
                                           std::vector<Ref>{plist.real(shape.sections), plist.array(sections), options});
        std::vector<Ref> keys{key("bytes"), key("modified"), key("track")};
        std::vector<Ref> values{plist.integer(identity.bytes), plist.date(identity.modified), track};
        if (shape.version) {
            keys.push_back(key("version"));
            values.push_back(plist.integer(*shape.version));
        }
        return plist.finish(plist.dictionary(keys, values));
    }

    // Must stay above the video path: members are initialised in the order they are declared, and
    // the path is made from this folder.
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("part-1.mp4"));
};

} // namespace

// The dot in the folder name "/work.d" and the leading dot of ".mp4" do not begin an extension, so
// in those cases the new ending is added and nothing is cut off.
TEST(RecordingPointerStorePath, ReplacesOnlyTheLastExtension)
{
    const struct {
        const char* video;
        const char* cursor;
    } cases[] = {
        {"/work/part-A1.mp4", "/work/part-A1.veskpointer"},
        {"/work/clip.final.mp4", "/work/clip.final.veskpointer"},
        {"/work/video", "/work/video.veskpointer"},
        {"/work.d/video", "/work.d/video.veskpointer"},
        {"/work/.mp4", "/work/.mp4.veskpointer"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(RecordingPointerStore::cursorPath(QString::fromUtf8(entry.video)), QString::fromUtf8(entry.cursor));
    }
}

TEST_F(RecordingPointerStoreTest, RoundTripsATrackStampedWithTheVideosExactIdentity)
{
    // A cursor file that does not exist gives no track and no error; a file that exists but does
    // not fit throws.
    EXPECT_EQ(load(), std::nullopt);

    const RecordingPointerTrack track = twoSectionTrack();
    const QByteArray bytes = RecordingPointerStore::data(track, video);
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    writePlain(cursorPath(), bytes);
    EXPECT_EQ(load(), track);

    // A microsecond later, or one byte longer, the video is another one.
    setModified(video, 1'765'000'000, 123'457'789);
    // Counted from 2001, the time is about 786,692,800 s, where neighbouring doubles lie about
    // 0.12 microseconds apart, so a change of one microsecond is still seen.
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
    setModified(video, 1'765'000'000, 123'456'789);
    // Putting the old time back makes the file load again, so the refusal above came from the time
    // alone.
    ASSERT_TRUE(load());
    writePlain(video, "mp4 bytes!");
    // Rewriting renewed the time. With it restored, ten bytes instead of nine is the one
    // difference left.
    setModified(video, 1'765'000'000, 123'456'789);
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(Files::readAll(cursorPath()), bytes); // a refused file stays as it was
}

TEST_F(RecordingPointerStoreTest, EncodingRefusesAnInvalidTrackOrAMissingVideo)
{
    RecordingPointerTrack track = shortPointerTrack();
    track.sections.clear();
    EXPECT_EQ(errorSentence([&] { RecordingPointerStore::data(track, video); }), RecordingPointerTrack::invalidSentence());
    // The stamp needs the video's size and time, so a missing video fails with the platform's
    // error instead of the track's sentence.
    EXPECT_THROW(RecordingPointerStore::data(shortPointerTrack(), folder.filePath(QStringLiteral("gone.mp4"))), PlatformError);
}

TEST_F(RecordingPointerStoreTest, RefusesOtherVersionsAndTooManySections)
{
    writePlain(cursorPath(), handMade({}));
    // The unchanged hand-made file has to load first; otherwise the refusals below could come from
    // a mistake in building it.
    ASSERT_TRUE(load());

    writePlain(cursorPath(), handMade({.version = 2}));
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
    writePlain(cursorPath(), handMade({.version = std::nullopt}));
    EXPECT_EQ(errorSentence([&] { load(); }), QStringLiteral("The required value \"version\" is missing."));
    writePlain(cursorPath(), handMade({.sections = 512}));
    EXPECT_TRUE(load());
    writePlain(cursorPath(), handMade({.sections = 513}));
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
}

TEST_F(RecordingPointerStoreTest, TheSizeLimitHoldsToTheByte)
{
    const QByteArray bytes = RecordingPointerStore::data(shortPointerTrack(), video);
    writePlain(cursorPath(), bytes);
    // The second argument is the largest file size accepted, and a file of exactly that size still
    // passes.
    EXPECT_TRUE(RecordingPointerStore::load(video, bytes.size()));
    EXPECT_EQ(errorSentence([&] { RecordingPointerStore::load(video, bytes.size() - 1); }),
              RecordingPointerTrack::invalidSentence());
}

TEST_F(RecordingPointerStoreTest, OneSampleSharedAMillionTimesIsRefusedQuickly)
{
    // Four-byte references to one sample: 4 MB that would expand to a million samples.
    writePlain(cursorPath(), handMade({.sharedSamples = 1'000'000}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
    // Repeated samples all stand at time 0, which track validation refuses too, so it is the clock
    // that tells an early refusal from a late one.
    EXPECT_LT(clock.elapsed(), 1000);

    // Unknown keys are passed over, but a dictionary far larger than any of the format's is not searched.
    writePlain(cursorPath(), handMade({.extraSampleKeys = 8}));
    EXPECT_TRUE(load());
    // 300,000 samples is the largest number a section may hold, so the count alone does not rule
    // this file out. Searching 100,000 extra keys for every reference would take about 30 billion
    // steps.
    writePlain(cursorPath(), handMade({.sharedSamples = 300'000, .extraSampleKeys = 100'000}));
    // Restarted after the file is built and written, because building this many keys is slow in
    // itself and is not what the limit measures.
    clock.restart();
    EXPECT_EQ(errorSentence([&] { load(); }), RecordingPointerTrack::invalidSentence());
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(RecordingPointerStoreTest, PythonReadsOurCursorFileAndWritesOneWeRead)
{
    if (!test::pythonAvailable()) GTEST_SKIP() << "python3 is not installed: the plistlib oracle cannot run";
    const RecordingPointerTrack track = twoSectionTrack();
    writePlain(cursorPath(), RecordingPointerStore::data(track, video));
    // JSON has no date type, so the script turns the date into seconds since 2001, the zero point
    // of property list dates.
    const QByteArray read = test::runPython(QStringLiteral(R"(
import datetime, json, plistlib, sys
value = plistlib.load(open(sys.argv[1], 'rb'))
value['modified'] = (value['modified'] - datetime.datetime(2001, 1, 1)).total_seconds()
print(json.dumps(value))
)"), {cursorPath()});
    const auto file = Json::parseOrdered(read, QStringLiteral("Python's listing"));
    EXPECT_EQ(Json::integerAt(file, "version"), 1);
    EXPECT_EQ(Json::integerAt(file, "bytes"), 9);
    // Python's dates stop at microseconds while the video's time goes down to nanoseconds, hence
    // the tolerance.
    EXPECT_NEAR(Json::numberAt(file, "modified"), RecordingProjectStore::identity(video).modified, 1e-6);
    EXPECT_EQ(RecordingPointerTrack::fromJson(Json::member(file, "track")), track);

    // Python stores dates to the microsecond: give the video a date it can state exactly.
    setModified(video, 1'765'000'000, 0);
    const QString theirs = folder.filePath(QStringLiteral("theirs.json"));
    Json::Ordered listing = Json::Ordered::object();
    listing["bytes"] = 9;
    listing["modified"] = RecordingProjectStore::identity(video).modified;
    // Whole numbers are written to JSON without a fraction, so Python reads a duration of 20 as an
    // integer and stores it as one. The loader therefore has to accept integers where it expects
    // reals.
    listing["track"] = track.toJson();
    writePlain(theirs, Json::encode(listing));
    test::runPython(QStringLiteral(R"(
import datetime, json, plistlib, sys
value = json.load(open(sys.argv[1]))
value['version'] = 1
value['modified'] = datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=value['modified'])
plistlib.dump(value, open(sys.argv[2], 'wb'), fmt=plistlib.FMT_BINARY)
)"), {theirs, cursorPath()});
    EXPECT_EQ(load(), track);
}

TEST_F(RecordingPointerStoreTest, DamagedFilesOnlyEverThrowSentences)
{
    const QByteArray valid = RecordingPointerStore::data(twoSectionTrack(), video);
    // With a fixed seed the generator gives the same sequence on each run, so a failing input can
    // be reproduced.
    std::mt19937 random(36);
    int refused = 0;
    for (int input = 0; input < 4000; ++input) {
        QByteArray bytes = valid;
        switch (input % 4) {
        case 0: // a few flipped bytes anywhere
            for (int flip = 0; flip < 1 + input % 3; ++flip) bytes[random() % bytes.size()] = char(random());
            break;
        case 1: // cut short
            // The length runs from 0 to one byte short of the whole, so an empty file can occur as
            // well.
            bytes.truncate(qsizetype(random() % bytes.size()));
            break;
        case 2: // another trailer: widths, counts and offsets
            // The trailer is the last 32 bytes. Its first six are passed over, so the change lands
            // in bytes 6 to 31, which hold the fields that steer the reader.
            bytes[bytes.size() - 32 + 6 + qsizetype(random() % 26)] = char(random());
            break;
        default: // a stretch of the offset table or the objects overwritten
            for (qsizetype at = qsizetype(random() % bytes.size()), end = std::min(bytes.size(), at + 8); at < end; ++at) {
                bytes[at] = char(random());
            }
        }
        writePlain(cursorPath(), bytes);
        // Just these two error types count as a refusal. Any other exception leaves the loop and
        // fails the test.
        try {
            load();
        } catch (const VeskError&) {
            ++refused;
        } catch (const PlatformError&) {
            ++refused;
        }
    }
    // Damage can go unnoticed, for instance when the random byte equals the one it replaces, so
    // not all 4,000 inputs need to be refused.
    EXPECT_GT(refused, 3000);
}
