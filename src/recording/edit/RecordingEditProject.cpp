/*
 * Turns a recording's edit project into JSON and back, and checks its contents. Reading looks at
 * keys, types and names but leaves ranges and the links between fields to validate(). That method
 * goes from the plain number checks to the timeline parts and ends with the recording on disk, and
 * the first failure throws.
 */
#include "recording/edit/RecordingEditProject.h"

#include "library/VeskError.h"
#include "recording/edit/RecordingProjectStore.h"

#include <cmath>

namespace vesk {

namespace {

// NaN and infinities are refused along with values outside the limits, which are themselves
// allowed.
bool projectValueWithin(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

void requireProject(bool condition, const QString& sentence)
{
    if (!condition) throw VeskError(sentence);
}

} // namespace

QString RecordingEditProject::unreadableSentence()
{
    return QStringLiteral("The saved recording project could not be read.");
}

void RecordingEditProject::validate(const std::optional<QString>& source) const
{
    requireProject(version >= 1 && version <= 4, unreadableSentence());
    requireProject(projectValueWithin(options.padding, 0, 0.18), unreadableSentence());
    requireProject(projectValueWithin(options.corners, 0, 0.12), unreadableSentence());
    requireProject(!pointer || projectValueWithin(pointer->size, 0.75, 3), unreadableSentence());
    // A selection and zooms are placed on the timeline, so neither may exist without edits. The
    // method then ends here: without edits the recording's identity is not compared, even when a
    // path is given.
    if (!edits) {
        requireProject(!selection && !zooms, QStringLiteral("The saved recording selection or zooms have no timeline."));
        return;
    }
    // The edits go first because the zoom and selection checks both work from them.
    edits->validate();
    if (zooms) zooms->validate(edits->sourceDuration());
    // Called only for what it throws; the resulting range is not used.
    if (selection) selection->range(*edits);
    if (!source) return;
    // Both values are dereferenced below, so a project with edits must carry the pair whenever a
    // path is given.
    requireProject(sourceBytes && sourceModified, QStringLiteral("The saved timeline has no source identity."));
    const FileIdentity current = RecordingProjectStore::identity(*source);
    // Size and date must both match exactly: a recording with the same number of bytes but a new
    // modification date is refused.
    requireProject(current.bytes == *sourceBytes && current.modified == *sourceModified,
                   QStringLiteral("This recording changed since its edits were saved. Its saved project has been preserved."));
}

Json::Ordered RecordingEditProject::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["version"] = version;
    object["options"] = options.toJson();
    // An absent part gets no key at all, and fromJson() leaves a part unset when its key is
    // missing.
    if (edits) object["edits"] = edits->toJson();
    if (selection) object["selection"] = selection->toJson();
    if (sourceBytes) object["sourceBytes"] = *sourceBytes;
    if (sourceModified) object["sourceModified"] = *sourceModified;
    if (pointer) object["pointer"] = pointer->toJson();
    if (zooms) object["zooms"] = zooms->toJson();
    return object;
}

RecordingEditProject RecordingEditProject::fromJson(const Json::Ordered& object)
{
    Json::object(object, "project");
    RecordingEditProject project;
    project.version = Json::integerAt(object, "version");
    project.options = RecordingCanvasOptions::fromJson(Json::member(object, "options"));
    if (Json::has(object, "edits")) project.edits = RecordingEdits::fromJson(Json::member(object, "edits"));
    if (Json::has(object, "selection")) project.selection = RecordingEditSelection::fromJson(Json::member(object, "selection"));
    project.sourceBytes = Json::optionalIntegerAt(object, "sourceBytes");
    if (Json::has(object, "sourceModified")) project.sourceModified = Json::numberAt(object, "sourceModified");
    if (Json::has(object, "pointer")) project.pointer = RecordingPointerOptions::fromJson(Json::member(object, "pointer"));
    if (Json::has(object, "zooms")) project.zooms = RecordingZoomTrack::fromJson(Json::member(object, "zooms"));
    return project;
}

} // namespace vesk
