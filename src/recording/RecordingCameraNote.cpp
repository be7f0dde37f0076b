/*
 * Saves how a part's camera clip lines up with its screen video as a small JSON file beside the
 * part, and reads it back. write() stores the bare file name of the clip, and read() joins that
 * name to the folder of the note, so the two still match if the folder is moved. The keys written
 * and the keys read must stay the same.
 */
#include "recording/RecordingCameraNote.h"

#include "library/Files.h"
#include "library/Json.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

namespace {

// A note is a few hundred bytes; anything much larger is not one.
constexpr qint64 largestNote = 64 * 1024;

} // namespace

QString RecordingCameraNote::path(const QString& partURL)
{
    return Files::replacingExtension(partURL, QStringLiteral("camera.json"));
}

void RecordingCameraNote::write(const QString& partURL, const RecordingPart::Camera& camera)
{
    Json::Ordered note = Json::Ordered::object();
    note["clip"] = QFileInfo(camera.url).fileName().toStdString();
    note["cameraStart"] = camera.start;
    note["screenStart"] = camera.screenStart;
    note["options"] = camera.options.toJson();
    Files::writeAtomically(path(partURL), Json::encode(note));
}

std::optional<RecordingPart::Camera> RecordingCameraNote::read(const QString& notePath)
{
    try {
        const Json::Ordered note = Json::parseOrdered(Files::readUpTo(notePath, largestNote), QStringLiteral("The camera note"));
        // A name such as "sub/clip.mov" differs from its own file name and is refused, as is a
        // hidden one such as ".clip.mov".
        const QString clip = Json::stringAt(note, "clip");
        // Only a file beside the note.
        if (clip.isEmpty() || clip != QFileInfo(clip).fileName() || clip.startsWith(QLatin1Char('.'))) return std::nullopt;
        return RecordingPart::Camera{QFileInfo(notePath).dir().filePath(clip), Json::integerAt(note, "cameraStart"),
                                     Json::integerAt(note, "screenStart"),
                                     CameraOverlayOptions::fromJson(Json::objectAt(note, "options"))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vesk
