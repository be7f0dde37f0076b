#pragma once

#include "support/FakePreviewPlayer.h"
#include "support/MediaFixture.h"
#include "videoeditor/model/VideoEditorModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vesk::test {

// A folder with one short fixture recording, and editor models opened on it with a recording fake player.
struct EditorFolder {
    QTemporaryDir folder;
    QString video;
    std::shared_ptr<FakePreviewPlayer::Record> player = std::make_shared<FakePreviewPlayer::Record>();

    // One second at 30 frames per second.
    explicit EditorFolder(MediaFixture fixture = {})
        : video(fixture.write(folder.filePath(QStringLiteral("recording.mp4"))))
    {
    }

    std::unique_ptr<VideoEditorModel> open() const
    {
        return std::make_unique<VideoEditorModel>(video, std::make_unique<FakePreviewPlayer>(player));
    }

    void writeSideFile(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    }
};

} // namespace vesk::test
