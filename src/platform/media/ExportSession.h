#pragma once

#include "platform/media/Composition.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vesk::media {

// Re-encodes a stretch of a composition into an H.264/AAC movie: each output picture is the composition's
// picture at its time, turned upright and passed through an optional compositor; each sound track is
// decoded, placed where the composition puts it, and encoded again, or copied as it is; or all the sound one
// hears is mixed into a single track. One call at a time
// per thread.
class ExportSession {
public:
    struct Settings {
        // Composition times to export; an invalid range exports the whole composition.
        TimeRange range;
        QString preset = QStringLiteral("medium");
        int crf = 18;
        // The movie is a finished one that people watch (see VideoWriter::Settings).
        bool forSharing = false;
        // The written file's permissions, less the umask (see VideoWriter::Settings).
        unsigned fileMode = 0600;
        // Output picture size; empty keeps the upright size of the source.
        QSize renderSize;
        // Time between output pictures; invalid uses the source's nominal frame rate (30 when it has none).
        Time frameDuration;
        // When given, the composition times of the output pictures, in increasing order, in place of one every
        // `frameDuration`, which the movie then only states: pictures that keep the times they were taken at.
        // Those outside the range are left out; the range's start always has a picture.
        std::vector<Time> frameTimes;
        // Draws an output picture from the upright source picture at a composition time. Called on other
        // threads, for several pictures at once.
        std::function<QImage(const QImage& picture, const Time& time)> compositor;
        // The same pictures as the compositor's, made without leaving the encoder's format wherever the source
        // pictures are stored as a canvas takes them (VideoCanvas) and upright: `window` of each (in its pixels,
        // at a time) scaled into `content` of `background` (null: the whole picture), showing as `shows` tells
        // (see VideoCanvas), after `overlay` drew over it. Elsewhere the compositor draws everything.
        struct Canvas {
            QImage background;
            QRectF content;
            QImage shows;
            std::function<QRectF(const Time& time)> window;
        };
        std::optional<Canvas> canvas;
        // Without a compositor, or on the canvas: draws over a part of each upright source picture, in the
        // picture's coordinates. `overlayArea` gives the part a time changes (empty when it changes nothing)
        // and `overlay` draws there. Where the source pictures are stored as the encoder takes them, the rest
        // of each picture passes unconverted. Called on other threads, for several pictures at once.
        std::function<QRect(const Time& time)> overlayArea;
        std::function<void(QPainter& painter, const Time& time)> overlay;
        // Runs once for each output picture, in time order on the thread that decodes the source, before the
        // compositor draws it: where the compositor reads pictures of other files at the same times.
        std::function<void(const Time& time)> prepare;
        // Sound is copied packet by packet instead of decoded and encoded again: no loss and little work, but
        // the cuts where a segment starts or ends fall on whole packets (about 20 ms of sound apart).
        bool copySound = false;
        // All the sound one hears in one track (AudioMix), for players that play only the first: the file's mix
        // where it has one, else every sound track summed. Not with `copySound`.
        bool mixSound = false;
        // Fractions of the pictures written so far, from 0 to 1.
        std::function<void(double)> progress;
        // Runs before every picture and sound packet; may throw to stop the export.
        std::function<void()> checkCancelled;
    };

    // Writes the movie to `target` (through the writer's temporary file). Throws PlatformError when the
    // source cannot be read or the movie cannot be written, and whatever `checkCancelled` throws.
    static void run(const Composition& composition, const QString& target, const Settings& settings);
};

} // namespace vesk::media
