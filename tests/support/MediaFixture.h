#pragma once

#include "platform/media/TakeSound.h"
#include "platform/media/Time.h"
#include "platform/media/VideoWriter.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

// Generated videos whose pictures carry their frame index as a row of black and white blocks, and whose
// sound tracks are sine tones, so tests can tell exactly which frame and which stretch of sound they got.
struct MediaFixture {
    struct Tone {
        double start = 0;    // seconds on the file's timeline
        double duration = 1; // seconds
        double frequency = 440;
    };

    QSize size{160, 96};
    double frameRate = 30;
    int frames = 30;
    int firstIndex = 0;      // index drawn on the first frame
    double end = 0;          // where the movie ends, in seconds; 0: one frame after the last picture
    int rotation = 0;        // clockwise degrees stored as the display matrix
    QString preset = QStringLiteral("ultrafast");
    std::vector<Tone> tones; // one sound track each
    // Pictures all of this colour instead of their index, as a camera clip stands in.
    std::optional<QColor> colour;
    // When given, when each picture starts, one time a picture, in place of `frames` at `frameRate`: pictures
    // that come when a screen or a camera gave them.
    std::vector<media::Time> times;

    // Writes the movie (MP4) and returns its path.
    QString write(const QString& path) const;
    // Writes the movie as a fragmented one, with sound given along with the pictures and an encoder as prompt as a
    // recording's, and leaves at `path` what a writer killed after the last picture leaves behind; returns the path.
    QString writeCutShort(const QString& path) const;

    // The tones as the sound of a take being recorded at `path` (each tone a source, named "Source 1" and so on,
    // mixed into a first track when there are two or more), as long as the movie; finishing it writes the file.
    std::shared_ptr<media::TakeSound> takeSound(const QString& path) const;
    // The same, finished; returns the path.
    QString writeTakeSound(const QString& path) const;

    // The picture of frame `index`: a red mark at the top left, the index in binary along the bottom half.
    static QImage picture(int index, QSize size);
    // The index a picture carries; -1 when it carries none.
    static int indexOf(const QImage& image);

private:
    media::VideoWriter::Settings settings() const;
    media::Time frameTime(int index) const;
    QImage frame(int index) const;
    static std::vector<float> samples(const Tone& tone, int sampleRate);
};

} // namespace vesk::test
