#include "library/ImageTools.h"

#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/PngEncoder.h"
#include "platform/ThreadScheduling.h"
#include "platform/recognition/Recognizer.h"

#include <QColorSpace>
#include <QFile>
#include <QPainter>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace vesk {

namespace {

// The application's exit code once it has asked not to wait for an idle recognition.
std::optional<int> exitWithoutIdleRecognition;

// The recognitions the user waits for, at most two at once so that bursts of captures leave cores for the
// interface, and those nobody waits for, one at a time on a thread that runs only when the machine is
// otherwise idle.
std::array<QThreadPool, 2>& recognitionPools()
{
    static auto* pools = [] {
        auto* created = new std::array<QThreadPool, 2>;
        (*created)[0].setMaxThreadCount(2);
        (*created)[1].setMaxThreadCount(1);
        // Each thread loads the recogniser's language data once, which takes about as long as reading a
        // small area: threads ending after a while idle made the next capture's text wait for it again.
        for (QThreadPool& pool : *created) pool.setExpiryTimeout(-1);
        // A recognition paints text while it runs: the application must not take its fonts away under it.
        qAddPostRoutine([] {
            for (QThreadPool& pool : recognitionPools()) pool.clear();
            QThreadPool& idle = recognitionPools()[1];
            if (exitWithoutIdleRecognition && idle.activeThreadCount() > 0) {
                ThreadScheduling::endProcess(*exitWithoutIdleRecognition, std::chrono::seconds(30));
            }
            for (QThreadPool& pool : recognitionPools()) pool.waitForDone();
        });
        return created;
    }();
    return *pools;
}

bool withinLimits(qint64 width, qint64 height)
{
    return width >= 1 && width <= ImageTools::maxSide && height >= 1 && height <= ImageTools::maxSide
           && width * height <= ImageTools::maxPixels;
}

// Lines in order, then each payload not equal to an entry already listed (so a payload found twice is
// listed once too).
QString joinRecognized(const RecognizedContent& content)
{
    QStringList entries = content.lines;
    for (const QString& payload : content.payloads) {
        if (!entries.contains(payload)) entries.append(payload);
    }
    return entries.join(QLatin1Char('\n'));
}

std::optional<QByteArray> pngOf(const QImage& image)
{
    const std::variant<QByteArray, PngEncoder::Failure> encoded = PngEncoder::encode(image);
    if (const auto* bytes = std::get_if<QByteArray>(&encoded)) return *bytes;
    return std::nullopt;
}

// Offers the PNG the work makes off the main thread, unless the clipboard changed meanwhile.
QCoro::Task<ImageTools::Copied> offerPng(std::function<std::optional<QByteArray>()> making)
{
    const quint64 generation = Platform::clipboard().generation();
    QCoro::Task<std::optional<QByteArray>> encoding = inBackground(std::move(making));
    const std::optional<QByteArray> png = co_await std::move(encoding);
    Clipboard& clipboard = Platform::clipboard();
    if (clipboard.generation() != generation) co_return ImageTools::Copied::superseded;
    if (!png) co_return ImageTools::Copied::unreadable;
    clipboard.setPng(*png);
    co_return ImageTools::Copied::yes;
}

} // namespace

std::optional<QImage> ImageTools::context(qint64 width, qint64 height)
{
    if (!withinLimits(width, height)) return std::nullopt;
    QImage bitmap(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::nullopt;
    bitmap.fill(Qt::transparent);
    bitmap.setColorSpace(QColorSpace::SRgb);
    return bitmap;
}

QImage ImageTools::resize(const QImage& image, qint64 width, qint64 height)
{
    if (!withinLimits(width, height)) {
        throw VeskError(QStringLiteral("Choose a smaller image size (up to 120 megapixels)."));
    }
    QImage resized = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         .scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (resized.isNull()) throw VeskError(QStringLiteral("Could not resize image."));
    resized.setColorSpace(QColorSpace::SRgb);
    return resized;
}

QByteArray ImageTools::png(const QImage& image)
{
    const std::variant<QByteArray, PngEncoder::Failure> encoded = PngEncoder::encode(image);
    if (const auto* bytes = std::get_if<QByteArray>(&encoded)) return *bytes;
    if (std::get<PngEncoder::Failure>(encoded) == PngEncoder::Failure::cannotStart) {
        throw VeskError(QStringLiteral("Could not create image data."));
    }
    throw VeskError(QStringLiteral("Could not encode image."));
}

QCoro::Task<ImageTools::Copied> ImageTools::copy(QImage image)
{
    return offerPng([image = std::move(image)] { return pngOf(image); });
}

QCoro::Task<ImageTools::Copied> ImageTools::copyFile(QString path)
{
    // A PNG whose header reads goes out as it is, nothing decoded.
    return offerPng([path]() -> std::optional<QByteArray> {
        QFile file;
        if (!ImageInput::openRegularFile(file, QFile::encodeName(path))) return std::nullopt;
        QByteArray bytes = file.readAll();
        const std::optional<QSize> size = bytes.startsWith("\x89PNG\r\n\x1a\n") ? ImageInput::headerSize(bytes) : std::nullopt;
        if (size && size->isValid()) return bytes;
        const std::optional<QImage> image = ImageInput::decode(std::exchange(bytes, QByteArray()));
        return image ? pngOf(*image) : std::nullopt;
    });
}

QCoro::Task<QString> ImageTools::recognize(QImage image, RecognitionUrgency urgency)
{
    std::shared_ptr<Recognizer> recognizer = Platform::recognizer();
    const bool idle = urgency == RecognitionUrgency::whenIdle;
    // The job holds its own references, so it runs to the end even if nobody waits for it any more.
    // The picture moves into the job, so the recognizer can let go of it once it has its grey copy.
    QCoro::Task<RecognizedContent> recognizing = inBackground(
        [recognizer, idle, image = std::move(image)]() mutable {
            if (idle) ThreadScheduling::runWhenIdle();
            return recognizer->recognize(std::move(image));
        },
        &recognitionPools()[idle ? 1 : 0]);
    const RecognizedContent content = co_await std::move(recognizing);
    co_return joinRecognized(content);
}

void ImageTools::endWithoutWaitingForIdleRecognition(int exitCode)
{
    exitWithoutIdleRecognition = exitCode;
}

QImage ImageTools::combine(const QList<QImage>& images, bool vertical, qint64 overlap)
{
    if (images.isEmpty()) throw VeskError(QStringLiteral("Select two or more images."));
    const auto along = [vertical](const QImage& image) { return qint64(vertical ? image.height() : image.width()); };
    const auto across = [vertical](const QImage& image) { return qint64(vertical ? image.width() : image.height()); };

    qint64 shortest = along(images.front());
    qint64 total = 0;
    qint64 widest = 0;
    for (const QImage& image : images) {
        shortest = std::min(shortest, along(image));
        total += along(image);
        widest = std::max(widest, across(image));
    }
    const qint64 o = std::max<qint64>(0, std::min(overlap, shortest - 1));
    const qint64 length = total - o * (images.size() - 1);
    std::optional<QImage> canvas = vertical ? context(widest, length) : context(length, widest);
    if (!canvas) throw VeskError(QStringLiteral("The combined image is too large. Use fewer images."));

    canvas->fill(Qt::white);
    QPainter painter(&*canvas);
    qint64 offset = 0;
    for (const QImage& image : images) {
        painter.drawImage(vertical ? QPoint(0, int(offset)) : QPoint(int(offset), 0), image);
        offset += along(image) - o;
    }
    painter.end();
    return *canvas;
}

} // namespace vesk
