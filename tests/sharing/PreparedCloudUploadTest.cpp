// Upload files: made in a private folder that goes on every failure and with cleanup().
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "recording/edit/RecordingProjectStore.h"
#include "sharing/CloudError.h"
#include "sharing/PreparedCloudUpload.h"
#include "support/MediaFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk {
namespace {

bool noUploadFolders()
{
    // Searches the whole system temp folder, so folders left there by another process count too.
    return QDir::temp().entryList({QStringLiteral("Vesk-upload-*"), QStringLiteral("Vesk-recording-share-*")}, QDir::AllEntries).isEmpty();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PreparedCloudUploadTest : public ::testing::Test {
protected:
    QUrl video(const QString& name, qint64 size, const QByteArray& head = "\0\0\0\x18" "ftypmp42")
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head.left(size));
        file.resize(size); // sparse: large sizes cost nothing
        return QUrl::fromLocalFile(file.fileName());
    }

    // The code and sentence of the CloudError the preparation throws.
    template<typename Make>
    std::pair<QString, QString> failure(Make make)
    {
        // A preparation that succeeds is cleaned up at once and gives a pair of empty strings.
        // Exceptions of other types pass through and fail the test.
        try {
            make().cleanup();
        } catch (const CloudError& error) {
            return {error.code(), error.message()};
        }
        return {};
    }

    QTemporaryDir folder;
};

TEST_F(PreparedCloudUploadTest, NamesLoseControlCharactersAndStopAt160)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    // U+200E is an invisible direction mark; it is dropped along with the tab and the line break,
    // which leaves ABC.
    const PreparedCloudUpload tabbed = PreparedCloudUpload::image(image, QStringLiteral("A\tB\nC\u200E"));
    EXPECT_EQ(tabbed.name, QStringLiteral("ABC"));
    EXPECT_EQ(tabbed.mime, QStringLiteral("image/png"));
    EXPECT_EQ(tabbed.size, QFileInfo(tabbed.url.toLocalFile()).size());
    EXPECT_TRUE(tabbed.url.toLocalFile().endsWith(QStringLiteral("/capture.png")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(tabbed.directory.toLocalFile()).constData(), &info), 0);
    // Only the owner may enter the folder, so other users of the machine cannot read a capture
    // waiting there.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    tabbed.cleanup();
    tabbed.cleanup(); // a folder already gone is no failure
    const PreparedCloudUpload longTitle = PreparedCloudUpload::image(image, QString(200, QLatin1Char('x')));
    EXPECT_EQ(longTitle.name, QString(160, QLatin1Char('x')));
    longTitle.cleanup();
    EXPECT_TRUE(noUploadFolders());
}

TEST_F(PreparedCloudUploadTest, VideosAreFinishedMp4FilesWithinTheLimit)
{
    // The capital extension is accepted, so the check on it ignores case.
    const QUrl upper = video(QStringLiteral("take.MP4"), 5000);
    const PreparedCloudUpload copy = PreparedCloudUpload::video(upper, QStringLiteral("Take"));
    QFile original(upper.toLocalFile());
    QFile copied(copy.url.toLocalFile());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    // The upload is a separate file with the same bytes, so cleanup() removes the copy and not the
    // recording.
    EXPECT_EQ(copied.readAll(), original.readAll());
    EXPECT_EQ(copy.mime, QStringLiteral("video/mp4"));
    copy.cleanup();

    const auto mediaType = std::make_pair(QStringLiteral("media_type"), QStringLiteral("Choose a finished MP4 recording."));
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("take.MOV"), 5000), QString()); }), mediaType);
    // The limit is inclusive: 50000001 bytes are refused here, while exactly 50000000 pass below.
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("take.mp4"), 50000001), QString()); }),
              std::make_pair(QStringLiteral("file_limit"), QStringLiteral("Trim this recording below 50MB before sharing.")));
    // Eleven bytes are too few for a video. The code is the same as for a file that is too large,
    // but the sentence is the general one.
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("tiny.mp4"), 11), QString()); }),
              std::make_pair(QStringLiteral("file_limit"),
                             QStringLiteral("Cloud sharing supports files up to 50MB. Export a smaller image or trim this recording first.")));
    // The empty pair means that no CloudError was thrown.
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("full.mp4"), 50000000), QString()); }),
              std::make_pair(QString(), QString()));
    EXPECT_TRUE(noUploadFolders());
}

TEST_F(PreparedCloudUploadTest, RecordingsAreCopiedUnlessTheirSavedEditsChangeThem)
{
    test::MediaFixture movie;
    movie.frames = 60;
    const QString path = movie.write(folder.filePath(QStringLiteral("Recording.mp4")));
    const QByteArray original = contents(path);
    // The preparation calls this to learn whether to stop. Returning means carry on; throwing ends
    // the work.
    const auto noStop = [] {};

    // Never edited, or edited with only a switched-off zoom track: the library file itself goes out.
    const auto prepared = [&] { return PreparedCloudUpload::recording(QUrl::fromLocalFile(path), QStringLiteral("Take"), noStop); };
    PreparedCloudUpload plain = prepared();
    EXPECT_EQ(contents(plain.url.toLocalFile()), original);
    plain.cleanup();
    // Cut to one clip over the whole recording, with a zoom track left empty: still nothing to render.
    const double duration = media::Asset::probe(path).duration().seconds();
    RecordingEditProject project;
    // A single segment from 0 to the full duration cuts nothing away. The zoom track is switched
    // on but has no entries, so the original bytes still go out.
    project.edits = RecordingEdits(duration, 30, {RecordingEditSegment{QUuid::createUuid(), 0, duration}});
    project.zooms = RecordingZoomTrack{true, {}};
    RecordingProjectStore::save(project, path);
    plain = prepared();
    EXPECT_EQ(contents(plain.url.toLocalFile()), original);
    plain.cleanup();

    // A saved selection shorter than the timeline is rendered.
    project.selection = RecordingEditSelection{0, 1};
    RecordingProjectStore::save(project, path);
    const PreparedCloudUpload rendered = prepared();
    EXPECT_NE(contents(rendered.url.toLocalFile()), original);
    // The selection from 0 to 1 gives a one-second video. The tolerance of 0.05 allows for an end
    // that falls on a frame boundary.
    EXPECT_NEAR(media::Asset::probe(rendered.url.toLocalFile()).duration().seconds(), 1.0, 0.05);
    rendered.cleanup();
    // Rendering writes to the upload's own folder and leaves the library file as it was.
    EXPECT_EQ(contents(path), original);

    // Stopping during the render leaves no folder behind.
    EXPECT_THROW(PreparedCloudUpload::recording(QUrl::fromLocalFile(path), QString(), [] { throw CancellationError(); }),
                 CancellationError);
    EXPECT_TRUE(noUploadFolders());

    // Cursor options without a cursor file are refused before anything is made.
    project.pointer = RecordingPointerOptions{};
    // The project still holds the short selection, so this recording would need a render if it
    // were not refused.
    RecordingProjectStore::save(project, path);
    // Caught by hand because the sentence is checked as well as the type. A preparation that
    // wrongly succeeds is cleaned up before the failure is recorded, so it does not upset the
    // folder check below.
    try {
        prepared().cleanup();
        ADD_FAILURE() << "prepared without its cursor file";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("This recording’s cursor data is invalid or no longer matches the video. "
                                                  "The original files have been preserved."));
    }
    EXPECT_EQ(contents(path), original);
    EXPECT_TRUE(noUploadFolders());
}

} // namespace
} // namespace vesk
