#pragma once

#include "recording/capture/RecordingPointerTrack.h"

namespace vesk::test {

// A valid 10-second cursor track: one section with three samples (the last one outside the picture) and a click.
inline RecordingPointerTrack shortPointerTrack()
{
    RecordingPointerTrack track;
    track.duration = 10;
    track.defaultOptions = {true, 1.5, true, true, RecordingPointerOptions::Style::dot};
    RecordingPointerSection section;
    section.start = 0;
    section.end = 10;
    section.scale = 2;
    section.samples = {{0, 0.1, 0.2, true}, {1, 0.3, 0.4, true}, {2, 0, 0, false}};
    section.clicks = {{1.5, 0.3, 0.4, 0}};
    track.sections = {section};
    return track;
}

} // namespace vesk::test
