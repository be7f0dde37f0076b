// Upload files: made in a private folder that goes on every failure and with cleanup().
#include "sharing/CloudError.h"
#include "sharing/PreparedCloudUpload.h"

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
    return QDir::temp().entryList({QStringLiteral("Vesk-upload-*")}, QDir::AllEntries).isEmpty();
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
    const PreparedCloudUpload tabbed = PreparedCloudUpload::image(image, QStringLiteral("A\tB\nC\u200E"));
    EXPECT_EQ(tabbed.name, QStringLiteral("ABC"));
    EXPECT_EQ(tabbed.mime, QStringLiteral("image/png"));
    EXPECT_EQ(tabbed.size, QFileInfo(tabbed.url.toLocalFile()).size());
    EXPECT_TRUE(tabbed.url.toLocalFile().endsWith(QStringLiteral("/capture.png")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(tabbed.directory.toLocalFile()).constData(), &info), 0);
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
    const QUrl upper = video(QStringLiteral("take.MP4"), 5000);
    const PreparedCloudUpload copy = PreparedCloudUpload::video(upper, QStringLiteral("Take"));
    QFile original(upper.toLocalFile());
    QFile copied(copy.url.toLocalFile());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original.readAll());
    EXPECT_EQ(copy.mime, QStringLiteral("video/mp4"));
    copy.cleanup();

    const auto mediaType = std::make_pair(QStringLiteral("media_type"), QStringLiteral("Choose a finished MP4 recording."));
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("take.MOV"), 5000), QString()); }), mediaType);
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("take.mp4"), 50000001), QString()); }),
              std::make_pair(QStringLiteral("file_limit"), QStringLiteral("Trim this recording below 50MB before sharing.")));
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("tiny.mp4"), 11), QString()); }),
              std::make_pair(QStringLiteral("file_limit"),
                             QStringLiteral("Cloud sharing supports files up to 50MB. Export a smaller image or trim this recording first.")));
    EXPECT_EQ(failure([&] { return PreparedCloudUpload::video(video(QStringLiteral("full.mp4"), 50000000), QString()); }),
              std::make_pair(QString(), QString()));
    EXPECT_TRUE(noUploadFolders());
}

} // namespace
} // namespace vesk
