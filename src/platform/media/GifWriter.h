#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace vesk::media {

// Writes an animated GIF that loops forever. Colours are reduced with libimagequant (dithered), either
// per frame (each frame its own local palette, best for changing pictures) or once for the whole
// animation (one global palette, frames kept until `finish()`). A frame after the first stores only the
// rectangle that differs from the frame before and keeps the rest. A file is written under a hidden
// temporary name in the target's folder and moved onto the target by `finish()`; a writer destroyed
// before that leaves nothing behind. The GIF can also be made in memory. One thread at a time; frames with
// their own palette are reduced on threads of the writer's own, one per core, and written in order.
class GifWriter {
public:
    enum class Palette { PerFrame, Global };

    // Frames are drawn at `size`, at most 65,535 pixels a side. The file gets `mode` less the umask.
    GifWriter(const QString& target, QSize size, Palette palette = Palette::PerFrame, unsigned mode = 0600);
    // Writes into `bytes`, which must outlive the writer; they hold the whole GIF once `finish()` returned.
    GifWriter(QByteArray& bytes, QSize size, Palette palette = Palette::PerFrame);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a frame shown for `delay` hundredths of a second; the picture is scaled to the size when it
    // differs, and transparency is flattened onto black.
    void addFrame(const QImage& image, int delay);
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
