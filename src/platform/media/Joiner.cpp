#include "platform/media/Joiner.h"

#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/Av.h"
#include "platform/media/SoundPackets.h"
#include "platform/media/VideoWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::media {

namespace {

QString standardizedPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void refuseJoin(const char* sentence)
{
    throw PlatformError(QString::fromUtf8(sentence));
}

bool sameCodecSetUp(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (a->codec_id != b->codec_id || a->format != b->format || a->width != b->width || a->height != b->height
        || a->sample_rate != b->sample_rate || a->ch_layout.nb_channels != b->ch_layout.nb_channels
        || a->extradata_size != b->extradata_size) {
        return false;
    }
    return a->extradata_size == 0 || std::equal(a->extradata, a->extradata + a->extradata_size, b->extradata);
}

struct JoinedPart {
    QString path;
    av::Input input;
    Asset asset;
    Asset::Track video;
    std::vector<Asset::Track> audio;
};

// Removes the output unless the join got to the end.
struct JoinOutputGuard {
    QString path;
    bool kept = false;
    ~JoinOutputGuard()
    {
        if (!kept) QFile::remove(path);
    }
};

// Sound is placed a second of pictures at a time, so the file interleaves them closely.
const Time soundWindow(1, 1);

// Where one sound track's packets come from for a stretch of the joined file: a stream whose packets are placed
// `shift` after their time there, those within `kept` of its times.
struct SoundFeed {
    SoundPackets* packets;
    int track;
    Time shift;
    TimeRange kept;
};

// Copies one part's pictures, placed at `shift` from their own times, and its stretch of each sound feed.
class PartCopy {
public:
    PartCopy(JoinedPart& part, VideoWriter& writer, const Time& shift, std::vector<SoundFeed> sound,
             const std::function<void()>& cancelPoint)
        : part_(part), writer_(writer), shift_(shift), sound_(std::move(sound)), cancelPoint_(cancelPoint)
    {
        for (unsigned i = 0; i < part.input->nb_streams; ++i) {
            if (int(i) != part.video.stream) part.input->streams[i]->discard = AVDISCARD_ALL;
        }
    }

    void run()
    {
        for (Time from = range().start; from < range().end(); from += soundWindow) {
            const Time to = min(range().end(), from + soundWindow);
            copyPictures(to);
            placeSound(TimeRange::fromStartEnd(from + shift_, to + shift_));
        }
        copyPictures(Time::invalid());
        // A last picture shorter than half a frame (a pause just after it was taken) would show for a flicker
        // beside the next part's first: the picture before it stays up instead.
        if (!holding_) return;
        const double frame = part_.video.nominalFrameRate > 0 ? 1 / part_.video.nominalFrameRate : 1.0 / 30;
        const Time lasts = range().end() - timeOf(held_.get());
        if (copied_ > 0 && lasts.seconds() < frame / 2) return;
        writer_.addVideoPacket(held_.get(), shift_);
    }

private:
    const TimeRange& range() const { return part_.video.range; }

    Time timeOf(const AVPacket* packet) const
    {
        return av::toTime(packet->pts, part_.input->streams[part_.video.stream]->time_base);
    }

    // The part's next picture into `next_`; false at its end.
    bool readPicture()
    {
        for (;;) {
            cancelPoint_();
            const int result = av_read_frame(part_.input.get(), next_.get());
            if (result == AVERROR_EOF) return false;
            av::check(result, QStringLiteral("read the recorded part %1").arg(part_.path));
            const Time pts = timeOf(next_.get());
            if (next_->stream_index == part_.video.stream && pts.isNumeric() && range().contains(pts)) return true;
            av_packet_unref(next_.get());
        }
    }

    // Copies the pictures that start before `until` (all with an invalid time), one held back: the last one's
    // length is known only at the end.
    void copyPictures(const Time& until)
    {
        for (;;) {
            if (!hasNext_) {
                if (ended_ || !(hasNext_ = readPicture())) {
                    ended_ = true;
                    return;
                }
            }
            if (until.isValid() && timeOf(next_.get()) >= until) return;
            if (holding_) {
                writer_.addVideoPacket(held_.get(), shift_);
                ++copied_;
            }
            av_packet_move_ref(held_.get(), next_.get());
            holding_ = true;
            hasNext_ = false;
        }
    }

    // The sound of `window`, in the joined file's times.
    void placeSound(const TimeRange& window)
    {
        for (const SoundFeed& feed : sound_) {
            const TimeRange wanted =
                TimeRange::fromStartEnd(window.start - feed.shift, window.end() - feed.shift).intersection(feed.kept);
            if (!wanted.isValid() || wanted.isEmpty()) continue;
            const auto deliver = [&](AVPacket* packet) { writer_.addAudioPacket(feed.track, packet, feed.shift); };
            feed.packets->read(wanted, deliver, cancelPoint_);
        }
    }

    JoinedPart& part_;
    VideoWriter& writer_;
    Time shift_;
    std::vector<SoundFeed> sound_;
    const std::function<void()>& cancelPoint_;
    av::Packet next_ = av::packet();
    av::Packet held_ = av::packet();
    bool hasNext_ = false;
    bool ended_ = false;
    bool holding_ = false;
    qint64 copied_ = 0;
};

// The name a sound track carries in its file; empty when none.
QString nameOf(const AVStream* stream)
{
    const AVDictionaryEntry* name = av_dict_get(stream->metadata, "handler_name", nullptr, 0);
    return name ? QString::fromUtf8(name->value) : QString();
}

} // namespace

std::vector<TimeRange> Joiner::join(const QStringList& parts, const QString& output, const std::optional<Sound>& sound,
                                    const std::function<void()>& checkCancelled)
{
    const std::function<void()> cancelPoint = [&] {
        if (checkCancelled) checkCancelled();
    };
    cancelPoint();
    const QString target = standardizedPath(output);
    if (parts.isEmpty()) refuseJoin("Choose a new file for the joined recording.");
    for (const QString& part : parts) {
        if (standardizedPath(part) == target) refuseJoin("Choose a new file for the joined recording.");
    }
    if (QFileInfo::exists(output) || QFileInfo(output).isSymLink()) refuseJoin("Choose a new file for the joined recording.");

    // First pass: every part is checked and the sound tracks known before anything is written.
    std::vector<JoinedPart> read;
    VideoWriter::Settings settings;
    for (const QString& path : parts) {
        cancelPoint();
        av::Input input = av::openInput(path);
        const Asset asset = Asset::of(input.get(), path);
        JoinedPart part{path, std::move(input), asset, {}, {}};
        const auto video = part.asset.videoTrack();
        if (!video) refuseJoin("A recorded part has no video frames.");
        part.video = *video;
        if (!part.video.range.isValid() || part.video.range.duration <= Time::zero()) refuseJoin("A recorded part has invalid timing.");
        if (!read.empty()) {
            const JoinedPart& first = read.front();
            const AVCodecParameters* reference = first.input->streams[first.video.stream]->codecpar;
            if (part.video.naturalSize != first.video.naturalSize || part.video.transform != first.video.transform
                || !sameCodecSetUp(reference, part.input->streams[part.video.stream]->codecpar)) {
                refuseJoin("A recorded part changed size or orientation.");
            }
        }
        if (!sound) {
            part.audio = part.asset.audioTracks();
            for (size_t j = 0; j < part.audio.size(); ++j) {
                const AVStream* stream = part.input->streams[part.audio[j].stream];
                if (j == settings.audioSources.size()) {
                    settings.audioSources.push_back(stream);
                    settings.audioNames.push_back(nameOf(stream));
                } else if (!sameCodecSetUp(settings.audioSources[j]->codecpar, stream->codecpar)) {
                    refuseJoin("Could not preserve recorded audio.");
                }
            }
        }
        read.push_back(std::move(part));
    }
    // The take's sound, one reader for each of its tracks, read on from part to part.
    std::vector<std::unique_ptr<SoundPackets>> takeSound;
    if (sound) {
        for (const Asset::Track& track : Asset::probe(sound->path).audioTracks()) {
            takeSound.push_back(std::make_unique<SoundPackets>(sound->path, track.stream));
            settings.audioSources.push_back(takeSound.back()->stream());
            settings.audioNames.push_back(nameOf(takeSound.back()->stream()));
        }
    }

    JoinOutputGuard guard{output};
    const QByteArray encoded = QFile::encodeName(output);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        guard.kept = true; // not ours to remove
        if (errno == EEXIST) refuseJoin("Choose a new file for the joined recording.");
        throw PlatformError::fromErrno(errno, QStringLiteral("create the joined recording %1").arg(output));
    }
    ::close(fd);

    const JoinedPart& first = read.front();
    settings.videoSource = first.input->streams[first.video.stream];
    settings.audioTracks = int(settings.audioSources.size());
    settings.fastStart = false;
    VideoWriter writer(output, settings);

    Time length = Time::zero();
    for (const JoinedPart& part : read) length += part.video.range.duration;
    Time insertion = Time::zero();
    for (JoinedPart& part : read) {
        cancelPoint();
        const Time shift = insertion - part.video.range.start;
        std::vector<SoundFeed> feeds;
        for (size_t j = 0; j < takeSound.size(); ++j) {
            feeds.push_back({takeSound[j].get(), int(j), -sound->start, TimeRange{sound->start, length}});
        }
        std::vector<std::unique_ptr<SoundPackets>> own;
        for (size_t j = 0; j < part.audio.size(); ++j) {
            own.push_back(std::make_unique<SoundPackets>(part.path, part.audio[j].stream));
            feeds.push_back({own.back().get(), int(j), shift, part.audio[j].range.intersection(part.video.range)});
        }
        PartCopy(part, writer, shift, std::move(feeds), cancelPoint).run();
        insertion += part.video.range.duration;
    }
    cancelPoint();
    writer.finish(insertion);
    cancelPoint();
    guard.kept = true;
    std::vector<TimeRange> ranges;
    for (const JoinedPart& part : read) ranges.push_back(part.video.range);
    return ranges;
}

} // namespace vesk::media
