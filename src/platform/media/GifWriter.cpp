/*
 * Turns a series of pictures into the bytes of an animated GIF, in a file or in memory. An added
 * picture is scaled and flattened, then cut down to the rectangle that differs from the one
 * before. With a palette per frame, these patches are reduced and compressed on a thread pool, and
 * a queue keeps their order while the caller's thread writes them out. With a global palette they
 * are held until the end, when one histogram over them gives the shared colours. The header
 * therefore goes out at construction in the first case and in `finish()` in the second. `finish()`
 * has to be called: it drains the queue or the held patches, writes the trailer and puts the file
 * in place.
 */
#include "platform/media/GifWriter.h"

#include "platform/OpenMpThreads.h"
#include "platform/PlatformError.h"
#include "platform/media/OutputFile.h"

#include <libimagequant.h>

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cerrno>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::media {

namespace {

[[noreturn]] void gifQuantizeFailed()
{
    throw PlatformError(QStringLiteral("Could not reduce the colours of a GIF frame."));
}

void putGif16(QByteArray& out, int value)
{
    // GIF stores numbers low byte first: 300 goes out as 0x2C, 0x01.
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Bits per palette index: at least 1, enough for every entry.
int gifIndexBits(int count)
{
    // Five entries take 3 bits (2, 4, then 8 places), 256 take 8, and a single one still takes 1.
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// A GIF colour table has a power of two entries, and the reader derives its length from `bits`
// alone. Five colours at 3 bits are therefore filled up with three black ones; a shorter table
// would make the reader take image data for colours.
void putPalette(QByteArray& out, const liq_palette* palette, int bits)
{
    for (int i = 0; i < (1 << bits); ++i) {
        const liq_color colour = i < int(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 255};
        out.append(char(colour.r));
        out.append(char(colour.g));
        out.append(char(colour.b));
    }
}

// GIF's variable-width LZW, in data sub-blocks.
void putPixels(QByteArray& out, const std::vector<unsigned char>& pixels, int bits)
{
    // GIF wants a minimum code size of 2 even for a two-colour picture.
    const int minimum = std::max(2, bits);
    out.append(char(minimum));
    // The two codes after the colour indexes are reserved: with 8 bits, 256 clears the table, 257
    // ends the data and 258 is the first free one.
    const int clear = 1 << minimum;
    const int endCode = clear + 1;
    constexpr int maximumCode = 4095;
    // A prime above the number of codes that can be stored, so the search below always meets an
    // empty slot.
    constexpr int tableSize = 5003;
    std::vector<int> keys(tableSize, -1);
    std::vector<int> codes(tableSize, 0);

    QByteArray block;
    // Bits wait here lowest first. Fewer than 8 are left between calls and a code adds at most 12,
    // so 32 bits are ample.
    quint32 accumulator = 0;
    int pending = 0;
    int width = minimum + 1;
    int limit = 1 << width;
    int running = endCode + 1;
    // A sub-block is a length byte and its data. The length has to fit one byte, hence the flush
    // at 255.
    const auto flushBlock = [&] {
        out.append(char(block.size()));
        out.append(block);
        block.clear();
    };
    const auto emit = [&](int code) {
        accumulator |= quint32(code) << pending;
        pending += width;
        while (pending >= 8) {
            block.append(char(accumulator & 0xff));
            accumulator >>= 8;
            pending -= 8;
            if (block.size() == 255) flushBlock();
        }
        // `running` is the code about to be assigned, since callers store the new string after
        // emitting. At width 3 the limit is 8: once code 8 is next, the code just written still
        // had 3 bits and the following one gets 4. Testing before the write would widen one code
        // too early and put the reader out of step. Codes stay within GIF's 12 bits.
        if (running >= limit && width < 12) limit = 1 << ++width;
    };
    const auto reset = [&] {
        std::fill(keys.begin(), keys.end(), -1);
        running = endCode + 1;
        width = minimum + 1;
        limit = 1 << width;
    };

    emit(clear);
    int current = pixels.empty() ? 0 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        // The string so far, as its code, and the next pixel in one number. A pixel is below 256,
        // so two different pairs cannot share a key, and no key equals the -1 of an empty slot.
        const int key = (current << 8) | pixel;
        int slot = (pixel << 4 ^ current) % tableSize;
        // Double hashing: the step depends on the slot and lies between 1 and 5002, so with a
        // prime table size the probes can reach each slot.
        const int step = slot == 0 ? 1 : tableSize - slot;
        bool found = false;
        while (keys[size_t(slot)] != -1) {
            if (keys[size_t(slot)] == key) {
                // The longer string is known already: go on from its code and emit nothing yet.
                current = codes[size_t(slot)];
                found = true;
                break;
            }
            slot -= step;
            if (slot < 0) slot += tableSize;
        }
        if (found) continue;
        // The search ended on an empty slot, so `slot` is where the new string goes below. The
        // pixel that broke the match starts the next string.
        emit(current);
        current = pixel;
        if (running >= maximumCode) {
            // The clear code has to go out at the old width, because the reader narrows its codes
            // only after reading it; `reset()` comes second for that reason.
            emit(clear);
            reset();
        } else {
            keys[size_t(slot)] = key;
            codes[size_t(slot)] = running++;
        }
    }
    emit(current);
    emit(endCode);
    // The last bits are padded with zeros to a byte. The block holds at most 254 bytes here, as
    // `emit` flushes at 255, so this one still fits. The empty sub-block below ends the data.
    if (pending > 0) block.append(char(accumulator & 0xff));
    if (!block.isEmpty()) flushBlock();
    out.append(char(0));
}

} // namespace

// The types of its members are nested here, not file-local: the state belongs to a class seen by other files.
struct GifWriter::State {
    struct LiqAttrFreer {
        void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    };
    struct LiqImageFreer {
        void operator()(liq_image* image) const { liq_image_destroy(image); }
    };
    struct LiqResultFreer {
        void operator()(liq_result* result) const { liq_result_destroy(result); }
    };
    struct LiqHistogramFreer {
        void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
    };
    using LiqAttr = std::unique_ptr<liq_attr, LiqAttrFreer>;
    using LiqImage = std::unique_ptr<liq_image, LiqImageFreer>;
    using LiqResult = std::unique_ptr<liq_result, LiqResultFreer>;
    using LiqHistogram = std::unique_ptr<liq_histogram, LiqHistogramFreer>;

    // The outcome of one reduction: the frame's bytes, or the error that stopped it, to be thrown
    // again on the caller's thread.
    struct EncodedGifFrame {
        QByteArray bytes;
        std::exception_ptr error;
    };

    // Names the GIF in error messages; for one in memory it is a description, not a path.
    QString target;
    // Declared before the file written through it, so that it goes after the file has been closed.
    std::optional<OutputFile> output;
    QSize size;
    Palette palette = Palette::PerFrame;
    QFile file;
    QBuffer buffer;
    // Points at `file` or `buffer` in this same state; `write()` compares it to choose the way
    // out.
    QIODevice* out = nullptr;
    bool finished = false;
    LiqAttr attr{liq_attr_create()};
    // The part of a frame that changed since the frame before, and its delay; the rest of the picture
    // stays as that frame left it.
    struct Patch {
        // Just the pixels of `area`, whose position is in the whole picture's coordinates.
        QImage pixels;
        QRect area;
        int delay = 0;
    };
    // Frames held for the global palette.
    std::vector<Patch> held;
    // The whole last frame, to find what the next one changes.
    QImage previous;
    // Threads of this writer's own that reduce frames with their own palettes, one per core: the export that
    // feeds the writer may itself run on Qt's shared pool, and would take the frames' turns there.
    QThreadPool reducers;
    // Frames with their own palettes being reduced on other threads, written in order.
    std::deque<QFuture<EncodedGifFrame>> encoding;

    ~State()
    {
        // The tasks read this state through a reference, so they must be over before its members
        // go, also when the writer is dropped halfway.
        for (QFuture<EncodedGifFrame>& pending : encoding) pending.waitForFinished();
    }

    void write(const QByteArray& bytes)
    {
        if (out == &buffer) {
            buffer.write(bytes);
            return;
        }
        // Straight to the descriptor: a failure keeps the system's reason (a full disk, for one).
        for (qsizetype done = 0; done < bytes.size();) {
            // The system may take fewer bytes than offered, so the rest is offered again. An
            // interrupted call is repeated, and a write of nothing counts as an I/O error instead
            // of looping forever.
            const ssize_t written = ::write(file.handle(), bytes.constData() + done, size_t(bytes.size() - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw PlatformError::fromErrno(written < 0 ? errno : EIO, QStringLiteral("write the GIF %1").arg(target));
            done += written;
        }
    }

    QByteArray header(const liq_palette* global) const
    {
        QByteArray out("GIF89a");
        putGif16(out, size.width());
        putGif16(out, size.height());
        const int bits = global ? gifIndexBits(int(global->count)) : 0;
        // The top bit announces a global table and the low three hold its index bits less one: 5
        // colours need 3 bits, giving 0xF2 and a table of 8. Without a table, each frame brings
        // its own.
        out.append(char(global ? 0xF0 | (bits - 1) : 0x70));
        out.append(char(0));
        out.append(char(0));
        if (global) putPalette(out, global, bits);
        // Loop forever.
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        return out;
    }

    // The smallest rectangle holding every pixel that differs from the last frame: the whole frame first,
    // a single pixel when nothing changed (a GIF frame cannot be empty).
    Patch patch(const QImage& pixels, int delay)
    {
        QRect changed;
        if (previous.isNull()) {
            changed = pixels.rect();
        } else {
            // The bounds start inside out, so the first differing row sets all of them, and a
            // `right` still at -1 means nothing changed.
            int left = pixels.width(), right = -1, top = pixels.height(), bottom = -1;
            for (int y = 0; y < pixels.height(); ++y) {
                const auto* now = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
                const auto* before = reinterpret_cast<const quint32*>(previous.constScanLine(y));
                int first = 0;
                while (first < pixels.width() && now[first] == before[first]) ++first;
                if (first == pixels.width()) continue;
                // This row has a difference at `first`, so the scan from the right stops there at
                // the latest and needs no bounds check.
                int last = pixels.width() - 1;
                while (now[last] == before[last]) --last;
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, y);
                bottom = y;
            }
            // Both corners are part of the rectangle: changes from column 3 to column 7 give a
            // width of 5.
            changed = right < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
        }
        // Calls must come in frame order, since each one compares with the picture stored here by
        // the call before.
        previous = pixels;
        return Patch{changed == pixels.rect() ? pixels : pixels.copy(changed), changed, delay};
    }

    QByteArray frame(liq_result* result, liq_image* image, const Patch& patch, bool local) const
    {
        const QRect& area = patch.area;
        std::vector<unsigned char> pixels(size_t(area.width()) * size_t(area.height()));
        if (liq_write_remapped_image(result, image, pixels.data(), pixels.size()) != LIQ_OK) gifQuantizeFailed();
        const liq_palette* palette = liq_get_palette(result);
        const int bits = gifIndexBits(int(palette->count));
        QByteArray out;
        out.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame, no transparency
        // The field has 16 bits: a delay of 70000 becomes 65535 and a negative one 0, instead of
        // wrapping round.
        putGif16(out, std::clamp(patch.delay, 0, 65535));
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        putGif16(out, area.x());
        putGif16(out, area.y());
        putGif16(out, area.width());
        putGif16(out, area.height());
        // The top bit announces a local table, sized as in the header; 0 leaves the frame to the
        // global one.
        out.append(char(local ? 0x80 | (bits - 1) : 0));
        if (local) putPalette(out, palette, bits);
        putPixels(out, pixels, bits);
        return out;
    }

    QImage rgba(const QImage& image) const
    {
        const QImage sized = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Through RGB32, so transparency is flattened onto black.
        return sized.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_RGBA8888);
    }

    void start(const QString& name, QSize frameSize, Palette kind)
    {
        target = name;
        size = frameSize;
        palette = kind;
        // GIF holds sides in 16 bits. The check runs before the constructor makes a file.
        if (size.width() < 1 || size.height() < 1 || size.width() > 65535 || size.height() > 65535) {
            throw PlatformError(QStringLiteral("Could not write the GIF %1: its size is invalid.").arg(target));
        }
        if (!attr) gifQuantizeFailed();
        liq_set_speed(attr.get(), 4);
        reducers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }

    // libimagequant reads the pixels while it quantizes and remaps: they must outlive the image.
    LiqImage liqImage(const QImage& pixels, const liq_attr* settings = nullptr) const
    {
        // Rows of 32-bit pixels have no padding in a QImage, so the picture can be passed as one
        // block. The last 0 selects the library's default gamma.
        LiqImage image(liq_image_create_rgba(settings ? settings : attr.get(), pixels.constBits(), pixels.width(),
                                             pixels.height(), 0));
        if (!image) gifQuantizeFailed();
        return image;
    }

    // A patch with its own palette, on any thread: the settings are copied, the rest only read.
    EncodedGifFrame encodeWithPalette(const Patch& patch) const
    {
        try {
            const OpenMpThreads oneThread;
            const LiqAttr settings(liq_attr_copy(attr.get()));
            if (!settings) gifQuantizeFailed();
            const LiqImage quantizable = liqImage(patch.pixels, settings.get());
            liq_result* made = nullptr;
            if (liq_image_quantize(quantizable.get(), settings.get(), &made) != LIQ_OK) gifQuantizeFailed();
            // Owns the raw result from here on, so it is freed even when `frame()` throws.
            const LiqResult result(made);
            liq_set_dithering_level(made, 1.0f);
            return {frame(made, quantizable.get(), patch, true), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    }

    void writeFirstEncoded()
    {
        // Waits for the oldest frame even if later ones are ready, which keeps the file in order.
        const EncodedGifFrame encoded = encoding.front().result();
        // Taken off the queue before a possible throw, so a failed frame is not met twice.
        encoding.pop_front();
        if (encoded.error) std::rethrow_exception(encoded.error);
        write(encoded.bytes);
    }
};

GifWriter::GifWriter(const QString& target, QSize size, Palette palette, unsigned mode)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.start(target, size, palette);
    s.output.emplace(target, QStringLiteral("gif"), QStringLiteral("the GIF"), false, mode);
    // Opened without O_CREAT: the file must already exist at the output's path.
    const int fd = ::open(QFile::encodeName(s.output->path()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw PlatformError::fromErrno(errno, QStringLiteral("create the GIF %1").arg(target));
    // Once opened, the QFile closes the descriptor itself; if that fails it is still ours to
    // close.
    if (!s.file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw PlatformError(QStringLiteral("Could not create the GIF %1.").arg(target));
    }
    s.out = &s.file;
    if (palette == Palette::PerFrame) s.write(s.header(nullptr));
}

GifWriter::GifWriter(QByteArray& bytes, QSize size, Palette palette)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.start(QStringLiteral("in memory"), size, palette);
    bytes.clear();
    s.buffer.setBuffer(&bytes);
    s.buffer.open(QIODevice::WriteOnly);
    s.out = &s.buffer;
    if (palette == Palette::PerFrame) s.write(s.header(nullptr));
}

// Defined here because `unique_ptr` needs the complete `State` to destroy it.
GifWriter::~GifWriter() = default;

void GifWriter::addFrame(const QImage& image, int delay)
{
    State& s = *state_;
    // Done on the caller's thread, as it depends on the picture before; the patch that results can
    // be reduced independently of the others.
    State::Patch patch = s.patch(s.rgba(image), delay);
    if (s.palette == Palette::Global) {
        s.held.push_back(std::move(patch));
        return;
    }
    // Each frame's colours are reduced on a thread of its own, as many frames at once as there are cores, and
    // one more is made ready meanwhile.
    s.encoding.push_back(QtConcurrent::run(&s.reducers, [&s, patch = std::move(patch)] { return s.encodeWithPalette(patch); }));
    // Bounds the memory in use: with 8 threads, the ninth pending frame makes this call wait for
    // the first and write it. An error may therefore come from an earlier frame than the one being
    // added.
    if (s.encoding.size() > size_t(s.reducers.maxThreadCount())) s.writeFirstEncoded();
}

void GifWriter::finish()
{
    State& s = *state_;
    if (s.finished) return;
    while (!s.encoding.empty()) s.writeFirstEncoded();
    if (s.palette == Palette::Global) {
        if (s.held.empty()) throw PlatformError(QStringLiteral("Could not write the GIF %1: it has no frames.").arg(s.target));
        const OpenMpThreads oneThread;
        const State::LiqHistogram histogram(liq_histogram_create(s.attr.get()));
        // Kept for the second loop, which maps the same images to the finished palette; `held`
        // keeps their pixels alive meanwhile.
        std::vector<State::LiqImage> images;
        for (const State::Patch& patch : s.held) {
            images.push_back(s.liqImage(patch.pixels));
            // Patches are counted, not whole pictures, so parts that stay still weigh in the
            // palette only where a patch covers them.
            if (liq_histogram_add_image(histogram.get(), s.attr.get(), images.back().get()) != LIQ_OK) gifQuantizeFailed();
        }
        liq_result* made = nullptr;
        if (liq_histogram_quantize(histogram.get(), s.attr.get(), &made) != LIQ_OK) gifQuantizeFailed();
        const State::LiqResult result(made);
        liq_set_dithering_level(made, 1.0f);
        // The palette is part of the header, so nothing could be written before this point.
        s.write(s.header(liq_get_palette(made)));
        for (size_t i = 0; i < images.size(); ++i) s.write(s.frame(made, images[i].get(), s.held[i], false));
    }
    // The trailer byte that ends a GIF.
    s.write(QByteArray(1, char(0x3B)));
    // Without an output file the GIF is in memory, and closing the buffer completes it.
    if (!s.output) {
        s.buffer.close();
        s.finished = true;
        return;
    }
    // The data must be on the disk before the file takes the target's name, or a crash could leave
    // a broken GIF there. `write()` bypasses QFile's buffer, so there is nothing to flush first.
    if (::fsync(s.file.handle()) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("write the GIF %1").arg(s.target));
    s.file.close();
    s.output->commit();
    s.finished = true;
}

} // namespace vesk::media
