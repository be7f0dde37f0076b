#include "recording/edit/RecordingProjectStore.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vesk;
using vesk::test::errorSentence;
using vesk::test::kept;

namespace {

const QString projectChangedSentence =
    QStringLiteral("This recording changed since its edits were saved. Its saved project has been preserved.");

// Sets access and modification time alike, to the nanosecond, so a test controls the time that the
// project's stamp is compared with. The ASSERT leaves only this helper: a failure is recorded, but
// the calling test runs on.
void touchRecording(const QString& path, long nanoseconds)
{
    const struct timespec times[2] = {{1'765'000'000, nanoseconds}, {1'765'000'000, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A valid project with a timeline, which a selection or zooms cannot do without. It sets neither
// version nor source stamp, since save supplies both.
RecordingEditProject cutProject()
{
    RecordingEditProject project;
    project.edits = RecordingEdits(10, 30, {kept(0, 4), kept(6, 10)});
    project.selection = RecordingEditSelection{1, 7};
    return project;
}

class RecordingProjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The write has to come first, as it gives the file a new modification time that would
        // replace the fixed one.
        Files::writeAtomically(recording, "mp4 bytes");
        touchRecording(recording, 987'654'321);
    }

    QString projectFile() const { return RecordingProjectStore::projectPath(recording); }
    // Reads the file without load, so a test sees what was really written. The ordered form keeps
    // the keys in file order, which one test compares.
    Json::Ordered savedJson() const
    {
        return Json::parseOrdered(Files::readAll(projectFile()), QStringLiteral("The saved project"));
    }

    // Must stay declared before the recording's path, whose initializer uses it; members are
    // initialized in order of declaration.
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("6F1C2B3A-0000-4000-8000-000000000001.mp4"));
};

} // namespace

TEST_F(RecordingProjectStoreTest, WithoutAFileTheDefaultProjectLoadsEvenForAMissingRecording)
{
    const QString missing = folder.filePath(QStringLiteral("gone.mp4"));
    EXPECT_EQ(RecordingProjectStore::rawData(missing), std::nullopt);
    const RecordingEditProject project = RecordingProjectStore::load(missing);
    EXPECT_EQ(project, RecordingEditProject{});
    EXPECT_EQ(project.version, 2);
    EXPECT_FALSE(project.options.enabled);
    EXPECT_EQ(project.options.padding, 0.08);
    EXPECT_EQ(project.options.corners, 0.025);
}

// Zooms decide before the pointer: both together give 4, the pointer alone 3, neither 2. An option
// counts as soon as it is present, even with default values. The cases share one project file, so
// each save must also drop what the case before it wrote, such as the pointer of the second case
// in the third.
TEST_F(RecordingProjectStoreTest, SavingWritesTheVersionItsContentNeeds)
{
    const struct {
        bool pointer;
        bool zooms;
        int version;
    } cases[] = {{false, false, 2}, {true, false, 3}, {false, true, 4}, {true, true, 4}};
    for (const auto& entry : cases) {
        RecordingEditProject project = cutProject();
        project.version = 9; // whatever the caller says
        if (entry.pointer) project.pointer = RecordingPointerOptions{};
        if (entry.zooms) project.zooms = RecordingZoomTrack{};
        RecordingProjectStore::save(project, recording);
        EXPECT_EQ(Json::integerAt(savedJson(), "version"), entry.version);
        const RecordingEditProject loaded = RecordingProjectStore::load(recording);
        EXPECT_EQ(loaded.version, entry.version);
        EXPECT_EQ(loaded.pointer.has_value(), entry.pointer);
        EXPECT_EQ(loaded.zooms.has_value(), entry.zooms);
    }
}

TEST_F(RecordingProjectStoreTest, EditsAreStampedWithTheRecordingAndRefusedOnceItChanged)
{
    RecordingEditProject project = cutProject();
    RecordingProjectStore::save(project, recording);
    const FileIdentity identity = RecordingProjectStore::identity(recording);
    EXPECT_EQ(identity.bytes, 9);
    // The expected project is completed by hand, because save also accepts a temporary and so
    // hands no stamp back to its caller. Version 2 follows from having neither pointer nor zooms.
    project.version = 2;
    project.sourceBytes = identity.bytes;
    project.sourceModified = identity.modified;
    EXPECT_EQ(RecordingProjectStore::load(recording), project);
    EXPECT_EQ(RecordingProjectStore::rawData(recording), Files::readAll(projectFile()));
    QStringList keys;
    const Json::Ordered written = savedJson();
    for (const auto& item : written.items()) keys.append(QString::fromStdString(item.key()));
    // Pointer and zooms are left out altogether when absent, not written as null.
    EXPECT_EQ(keys, (QStringList{"version", "options", "edits", "selection", "sourceBytes", "sourceModified"}));

    const QByteArray saved = Files::readAll(projectFile());
    // Moves the time by 1'000 ns, one microsecond, while the size stays at 9 bytes, so the time
    // alone must give the change away.
    touchRecording(recording, 987'655'321);
    EXPECT_EQ(errorSentence([&] { RecordingProjectStore::load(recording); }), projectChangedSentence);
    EXPECT_EQ(Files::readAll(projectFile()), saved);

    // Without edits nothing is stamped and nothing is compared.
    RecordingProjectStore::save(RecordingEditProject{}, recording);
    // The save just made also replaced a project that load had refused: an outdated stamp does not
    // stand in the way of saving.
    EXPECT_FALSE(Json::has(savedJson(), "sourceBytes"));
    EXPECT_EQ(RecordingProjectStore::load(recording), RecordingEditProject{});
}

TEST_F(RecordingProjectStoreTest, EditsWithoutAStampLoadOnlyAfterASave)
{
    RecordingEditProject project = cutProject();
    // Goes around save, which would have added the stamp.
    Files::writeAtomically(projectFile(), Json::encode(project.toJson()));
    EXPECT_EQ(errorSentence([&] { RecordingProjectStore::load(recording); }),
              QStringLiteral("The saved timeline has no source identity."));
    RecordingProjectStore::save(project, recording);
    EXPECT_TRUE(RecordingProjectStore::load(recording).sourceBytes);
}

TEST_F(RecordingProjectStoreTest, TheSizeLimitHoldsToTheByte)
{
    QByteArray bytes = Json::encode(RecordingEditProject{}.toJson());
    // Trailing spaces are valid JSON, so the file reaches exactly the maximum size and still
    // decodes to the default project. One more space is then refused by rawData, before any
    // decoding.
    bytes.append(QByteArray(RecordingProjectStore::maximumBytes - bytes.size(), ' '));
    Files::writeAtomically(projectFile(), bytes);
    EXPECT_EQ(RecordingProjectStore::load(recording), RecordingEditProject{});
    Files::writeAtomically(projectFile(), bytes + ' ');
    EXPECT_EQ(errorSentence([&] { RecordingProjectStore::rawData(recording); }),
              QStringLiteral("The saved recording project is too large."));
}

TEST_F(RecordingProjectStoreTest, DecodingNeedsTheVersionAndTheOptions)
{
    Files::writeAtomically(projectFile(), R"({"version":2})");
    EXPECT_EQ(errorSentence([&] { RecordingProjectStore::load(recording); }),
              QStringLiteral("The required value \"options\" is missing."));
    // Drops the 13 characters {"version":2, from the compact encoding and puts a fractional
    // version in their place. The offset must follow changes to the start of the encoding, since
    // the check accepts whatever error comes.
    Files::writeAtomically(projectFile(), "{\"version\":2.5," + Json::encode(RecordingEditProject{}.toJson()).mid(13));
    EXPECT_FALSE(errorSentence([&] { RecordingProjectStore::load(recording); }).isEmpty());
}

TEST(RecordingEditProjectValidation, EachCheckHasItsSentence)
{
    const QString unreadable = RecordingEditProject::unreadableSentence();
    // Starts from a new default project for each case, so that one change alone accounts for the
    // sentence.
    const auto with = [](const std::function<void(RecordingEditProject&)>& change) {
        RecordingEditProject project;
        change(project);
        return errorSentence([&] { project.validate(); });
    };
    // Limits are inclusive: 0.18, 0.12, 0.75 and 3 pass, while 0.1801, 0.1201 and 0.74 do not. NaN
    // needs its own case because every ordered comparison with it is false, so a check for
    // "greater than the limit" would let it through.
    const struct {
        const char* what;
        std::function<void(RecordingEditProject&)> change;
        QString sentence;
    } cases[] = {
        {"version 1", [](auto& p) { p.version = 1; }, QString()},
        {"version 0", [](auto& p) { p.version = 0; }, unreadable},
        {"version 5", [](auto& p) { p.version = 5; }, unreadable},
        {"padding 0.18", [](auto& p) { p.options.padding = 0.18; }, QString()},
        {"padding 0.1801", [](auto& p) { p.options.padding = 0.1801; }, unreadable},
        {"padding NaN", [](auto& p) { p.options.padding = test::notANumber; }, unreadable},
        {"corners 0.12", [](auto& p) { p.options.corners = 0.12; }, QString()},
        {"corners 0.1201", [](auto& p) { p.options.corners = 0.1201; }, unreadable},
        {"cursor size 0.75", [](auto& p) { p.pointer = RecordingPointerOptions{.size = 0.75}; }, QString()},
        {"cursor size 3", [](auto& p) { p.pointer = RecordingPointerOptions{.size = 3}; }, QString()},
        {"cursor size 0.74", [](auto& p) { p.pointer = RecordingPointerOptions{.size = 0.74}; }, unreadable},
        {"selection without edits", [](auto& p) { p.selection = RecordingEditSelection{0, 1}; },
         QStringLiteral("The saved recording selection or zooms have no timeline.")},
        {"zooms without edits", [](auto& p) { p.zooms = RecordingZoomTrack{}; },
         QStringLiteral("The saved recording selection or zooms have no timeline.")},
        {"no clips", [](auto& p) { p.edits = RecordingEdits(10, 30); }, RecordingEdits::invalidSentence()},
        {"selection off the timeline", [](auto& p) {
             p.edits = RecordingEdits(10, 30, {kept(0, 10)});
             // The end, 11, lies past the single clip's end at 10; the start, 2, is within it.
             p.selection = RecordingEditSelection{2, 11};
         }, RecordingEditSelection::invalidSentence()},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(with(entry.change), entry.sentence) << entry.what;
    }
}

TEST_F(RecordingProjectStoreTest, IdentityFollowsLinksToARegularFile)
{
    const QString link = folder.filePath(QStringLiteral("link.mp4"));
    ASSERT_EQ(::symlink(QFile::encodeName(recording).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(RecordingProjectStore::identity(link), RecordingProjectStore::identity(recording));
    // Modification time is counted from 978'307'200 s after the Unix epoch, with the nanoseconds
    // as a fraction: 786'692'800.987654321.
    EXPECT_EQ(RecordingProjectStore::identity(recording).modified, 1'765'000'000 - 978'307'200 + 0.987654321);

    // A folder exists but is no regular file, so it gets a sentence of its own, while a missing
    // path raises the platform's error.
    EXPECT_EQ(errorSentence([&] { RecordingProjectStore::identity(folder.path()); }),
              QStringLiteral("The original recording is unavailable."));
    EXPECT_THROW(RecordingProjectStore::identity(folder.filePath(QStringLiteral("gone.mp4"))), PlatformError);
    // Saving edits needs the recording; nothing is written without it.
    EXPECT_THROW(RecordingProjectStore::save(cutProject(), folder.filePath(QStringLiteral("gone.mp4"))), PlatformError);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("gone.veskvideo"))));
}
