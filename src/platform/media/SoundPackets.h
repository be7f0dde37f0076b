#pragma once

// Shared by the media module's sources; never included outside src/platform/media.

#include "platform/media/Av.h"
#include "platform/media/TimeRange.h"

#include <functional>

namespace vesk::media {

// Reads the packets of one sound track of a file as they are stored, for copying them without decoding.
// Stretches asked for in order carry on where the last one ended; any other stretch seeks.
class SoundPackets {
public:
    // Throws PlatformError when the file cannot be opened.
    SoundPackets(const QString& path, int stream);

    const AVStream* stream() const { return stream_; }

    // Calls `deliver` with each packet that starts within `range` (source times), in order; where the
    // stretch does not carry on from the last one, first with the packet just before it when it reaches the
    // stretch's start: a decoder needs it to decode the first one in full. `deliver` may take the packet's data.
    void read(const TimeRange& range, const std::function<void(AVPacket* packet)>& deliver,
              const std::function<void()>& checkCancelled = {});

private:
    // The next packet of the track into `next_`; false at the end of the track.
    bool readNext(const std::function<void()>& checkCancelled);

    av::Input input_;
    AVStream* stream_;
    av::Packet next_ = av::packet();
    av::Packet before_ = av::packet();
    bool hasNext_ = false;
    bool ended_ = false;
    // Where the last stretch ended, in the stream's time base; none before the first.
    int64_t until_ = AV_NOPTS_VALUE;
};

} // namespace vesk::media
