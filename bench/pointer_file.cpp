// Cost of the cursor file at the track limits: 300,000 samples and 100,000 clicks in 512 sections, encoded
// (as the recorder does when a take ends) and loaded (as the editor does when it opens the recording).
//   bench_pointer_file [rounds]
// Figures: median wall time per operation, the file size, and the process's peak resident memory.
#include "library/Files.h"
#include "recording/capture/RecordingPointerStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace vesk;

namespace {

// Section i covers 40i to 40i + 40 seconds, so sections touch without overlapping and the last one
// ends exactly at the track's duration.
RecordingPointerTrack largestTrack()
{
    RecordingPointerTrack track;
    const int sections = RecordingPointerTrack::maximumSections;
    // Integer division rounds down, so the totals stay within the limits: 300,000 / 512 gives 585
    // samples a section, 100,000 / 512 gives 195 clicks.
    const int samplesPerSection = RecordingPointerTrack::maximumSamples / sections;
    const int clicksPerSection = RecordingPointerTrack::maximumClicks / sections;
    track.duration = sections * 40.0;
    for (int index = 0; index < sections; ++index) {
        RecordingPointerSection section;
        section.start = index * 40.0;
        section.end = section.start + 40.0;
        section.scale = 2;
        for (int sample = 0; sample < samplesPerSection; ++sample) {
            // At 60 samples a second the last of 585 falls 9.73 s into the section. Both
            // coordinates stay below 1, and the flag is false on every fiftieth sample, starting
            // with the first.
            section.samples.append({section.start + sample / 60.0, (sample % 997) / 997.0, (sample % 991) / 991.0, sample % 50 != 0});
        }
        for (int click = 0; click < clicksPerSection; ++click) {
            // Clicks 0.2 s apart put the last of 195 at 38.8 s, still inside the 40 s section.
            section.clicks.append({section.start + click * 0.2, 0.5, 0.25, click % 3});
        }
        track.sections.append(section);
    }
    return track;
}

// Needs at least one round, since the middle element is read unconditionally; an even count yields
// the upper of the two middle times.
double medianMilliseconds(int rounds, const std::function<void()>& operation)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        operation();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Linux reports ru_maxrss in KiB. It is a high-water mark that never falls, so each reading
// includes all earlier work and the order of the calls in main matters.
long peakMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number; the lower bound turns that into one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("take.mp4"));
    Files::writeAtomically(video, "video");
    const RecordingPointerTrack track = largestTrack();
    const long trackMegabytes = peakMegabytes();

    QByteArray bytes;
    const double encode = medianMilliseconds(rounds, [&] {
        // Releasing the previous round's result first keeps two encodings from being held at once,
        // which would raise the peak.
        bytes.clear();
        bytes.squeeze();
        bytes = RecordingPointerStore::data(track, video);
    });
    const long encodeMegabytes = peakMegabytes();
    Files::writeAtomically(RecordingPointerStore::cursorPath(video), bytes);
    const qsizetype size = bytes.size();
    bytes = QByteArray();
    std::optional<RecordingPointerTrack> loaded;
    const double load = medianMilliseconds(rounds, [&] {
        loaded.reset();
        loaded = RecordingPointerStore::load(video);
    });
    // An empty optional also compares unequal, so a load that yields nothing ends here too.
    if (loaded != track) {
        std::fprintf(stderr, "the loaded track differs from the encoded one\n");
        return 1;
    }
    std::printf("cursor file, %d samples and %d clicks: %.1f MB\n", RecordingPointerTrack::maximumSamples,
                RecordingPointerTrack::maximumClicks, size / 1e6);
    std::printf("  encode  %8.1f ms   peak memory %ld MB (the track alone %ld MB)\n", encode, encodeMegabytes, trackMegabytes);
    std::printf("  load    %8.1f ms   peak memory %ld MB\n", load, peakMegabytes());
    return 0;
}
