#pragma once

#include "recording/edit/RecordingProjectStore.h"
#include "support/AwaitTask.h"
#include "support/FakePreviewPlayer.h"
#include "support/MediaFixture.h"
#include "videoeditor/model/VideoEditorModel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vesk::test {

// A folder with one short fixture recording, and editor models opened on it with a recording fake player.
struct EditorFolder {
    QTemporaryDir folder;
    QString video;
    std::shared_ptr<FakePreviewPlayer::Record> player = std::make_shared<FakePreviewPlayer::Record>();

    // One second at 30 frames per second unless the fixture says otherwise.
    explicit EditorFolder(MediaFixture fixture = {})
        : video(fixture.write(folder.filePath(QStringLiteral("recording.mp4"))))
    {
    }

    std::unique_ptr<VideoEditorModel> open() const
    {
        return std::make_unique<VideoEditorModel>(video, std::make_unique<FakePreviewPlayer>(player));
    }

    // A model whose recording is loaded, and the preview build it started, if any, done.
    std::unique_ptr<VideoEditorModel> load() const
    {
        std::unique_ptr<VideoEditorModel> model = open();
        awaitTask(model->prepare());
        if (!model->range()) qFatal("the fixture recording did not load");
        awaitTask(model->waitForPreview());
        return model;
    }

    QString projectPath() const { return RecordingProjectStore::projectPath(video); }

    // A later modification date, as when another program rewrites the recording.
    void touchVideo() const
    {
        QFile file(video);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime))
            qFatal("cannot touch %s", qPrintable(video));
    }

    void writeSideFile(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    }
};

} // namespace vesk::test

namespace vesk::test {

// Four seconds at 30 frames per second.
inline MediaFixture fourSeconds()
{
    MediaFixture fixture;
    fixture.frames = 120;
    return fixture;
}

} // namespace vesk::test
