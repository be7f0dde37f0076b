/*
 * Converts a stretch of cursor data to and from JSON, handing each sample, click and webcam
 * setting to its own type's conversion. Samples and clicks keep their list order in both
 * directions, and nothing is sorted or checked against the section's start and end.
 */
#include "recording/capture/RecordingPointerSection.h"

namespace vesk {

Json::Ordered RecordingPointerSection::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["start"] = start;
    object["end"] = end;
    object["scale"] = scale;
    Json::Ordered sampleList = Json::Ordered::array();
    for (const auto& sample : samples) sampleList.push_back(sample.toJson());
    object["samples"] = std::move(sampleList);
    Json::Ordered clickList = Json::Ordered::array();
    for (const auto& click : clicks) clickList.push_back(click.toJson());
    object["clicks"] = std::move(clickList);
    // The three optional keys are written independently, so a webcam without times, or times
    // without a webcam, keep that form.
    if (camera) object["camera"] = camera->toJson();
    if (cameraStart) object["cameraStart"] = *cameraStart;
    if (cameraEnd) object["cameraEnd"] = *cameraEnd;
    return object;
}

RecordingPointerSection RecordingPointerSection::fromJson(const Json::Ordered& object)
{
    Json::object(object, "section");
    RecordingPointerSection section;
    section.start = Json::numberAt(object, "start");
    section.end = Json::numberAt(object, "end");
    section.scale = Json::numberAt(object, "scale");
    // An empty list is accepted, but the key itself must be there, unlike the webcam keys.
    const auto& sampleList = Json::arrayAt(object, "samples");
    section.samples.reserve(qsizetype(sampleList.size()));
    for (const auto& sample : sampleList) section.samples.append(RecordingPointerSample::fromJson(sample));
    const auto& clickList = Json::arrayAt(object, "clicks");
    section.clicks.reserve(qsizetype(clickList.size()));
    for (const auto& click : clickList) section.clicks.append(RecordingPointerClick::fromJson(click));
    // Presence is tested first because an absent key here means an empty optional, not an error.
    if (Json::has(object, "camera")) section.camera = CameraOverlayOptions::fromJson(Json::member(object, "camera"));
    if (Json::has(object, "cameraStart")) section.cameraStart = Json::numberAt(object, "cameraStart");
    if (Json::has(object, "cameraEnd")) section.cameraEnd = Json::numberAt(object, "cameraEnd");
    return section;
}

} // namespace vesk
