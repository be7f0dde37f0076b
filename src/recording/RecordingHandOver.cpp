/*
 * Writes and reads the list of videos waiting to enter the library. RecordingRecovery gives each
 * video its id and calls write() before adding the first one. After an interruption, read()
 * returns the same ids, so videos whose id the library already holds are skipped.
 */
#include "recording/RecordingHandOver.h"

#include "library/Files.h"
#include "library/Json.h"
#include "library/UuidText.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

namespace {

// A few hundred bytes a video.
constexpr qint64 largestHandOver = 1024 * 1024;

} // namespace

QString RecordingHandOver::path(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("handover.json"));
}

void RecordingHandOver::write(const QString& folder) const
{
    Json::Ordered list = Json::Ordered::array();
    for (const Video& video : videos) {
        Json::Ordered entry = Json::Ordered::object();
        entry["file"] = Json::text(video.file);
        entry["id"] = Json::text(uuidText(video.id));
        entry["title"] = Json::text(video.title);
        entry["width"] = video.size.width();
        entry["height"] = video.size.height();
        list.push_back(std::move(entry));
    }
    Json::Ordered root = Json::Ordered::object();
    root["videos"] = std::move(list);
    root["sentence"] = Json::text(sentence);
    root["keep"] = keep;
    Files::writeAtomically(path(folder), Json::encode(root));
}

// An empty result makes RecordingRecovery work from the folder's recorded files again, while a
// readable hand-over with no videos is returned as it stands and ends the matter there.
std::optional<RecordingHandOver> RecordingHandOver::read(const QString& folder)
{
    try {
        const Json::Ordered root = Json::parseOrdered(Files::readUpTo(path(folder), largestHandOver), QStringLiteral("The hand-over"));
        RecordingHandOver handOver;
        for (const Json::Ordered& entry : Json::arrayAt(root, "videos")) {
            // One unacceptable file name discards the whole hand-over, not just its own entry, so
            // a partial list is not mistaken for a complete one.
            Video video{Json::stringAt(entry, "file"), Json::uuidAt(entry, "id"), Json::stringAt(entry, "title"),
                        QSize(int(Json::integerAt(entry, "width")), int(Json::integerAt(entry, "height")))};
            // Only a file of the folder itself.
            if (video.file.isEmpty() || video.file != QFileInfo(video.file).fileName() || video.file.startsWith(QLatin1Char('.')))
                return std::nullopt;
            handOver.videos.append(video);
        }
        // May be empty; RecordingRecovery then measures the videos still in the folder to say how
        // much was recovered.
        handOver.sentence = Json::stringAt(root, "sentence");
        handOver.keep = Json::booleanAt(root, "keep");
        return handOver;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vesk
