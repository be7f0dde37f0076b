/*
 * Keeps the pin layout and its pictures on disk. The store remembers the exact index bytes it last
 * loaded or wrote, and save compares them with the file before replacing it. load has to succeed
 * before save, add or remove can write. Adding writes the picture before the index and removing
 * deletes it after, so a failure between the two steps leaves a stray picture rather than an index
 * entry without one.
 */
#include "pins/PinStore.h"

#include "library/Files.h"
#include "library/Graphemes.h"
#include "library/ImageTools.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "pins/PinPlacement.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Inclusive: an index of exactly 1,000,000 bytes is still read.
constexpr qint64 maximumIndexBytes = 1'000'000;

QString invalidIndex()
{
    return QStringLiteral("The saved pin layout is invalid and has been left untouched.");
}

QString unreadablePinImage()
{
    return QStringLiteral("This pin's image is missing or unreadable. The library capture has not been changed.");
}

// Frame sizes are compared as magnitudes, since a stored width or height may be negative, but zero
// is refused. The side and area limits both apply: 12,000 x 10,000 is exactly 120,000,000 pixels
// and passes, while 32,000 x 32,000 meets the side limit and fails on area.
bool validPin(const PinnedCapture& pin)
{
    const double frameWidth = std::fabs(pin.frame.width());
    const double frameHeight = std::fabs(pin.frame.height());
    return Graphemes::count(pin.title) <= 300 && pin.width >= 1 && pin.width <= 32'000 && pin.height >= 1
        && pin.height <= 32'000 && qint64(pin.width) * pin.height <= 120'000'000 && PinPlacement::finite(pin.frame)
        && frameWidth > 0 && frameWidth <= 32'000 && frameHeight > 0 && frameHeight <= 32'000
        && std::isfinite(pin.opacity) && pin.opacity >= 0.15 && pin.opacity <= 1.0 && Graphemes::count(pin.displayID) <= 200;
}

} // namespace

// The default writer swaps the arguments: writeIndex takes the bytes first, writeAtomically the
// path.
PinStore::PinStore(QString directory)
    : directory(std::move(directory))
    , writeIndex([](const QByteArray& bytes, const QString& path) { Files::writeAtomically(path, bytes); })
{
}

QString PinStore::indexPath() const
{
    return Files::join(directory, QStringLiteral("pins.json"));
}

QString PinStore::imagePath(const QUuid& id) const
{
    return Files::join(directory, uuidText(id) + QStringLiteral(".png"));
}

std::optional<QByteArray> PinStore::readIndex() const
{
    const QString path = indexPath();
    const Files::Kind kind = Files::kind(path);
    if (kind == Files::Kind::Absent) return std::nullopt;
    // A folder, a symbolic link or an oversized file is never read.
    if (kind != Files::Kind::Regular || QFileInfo(path).size() > maximumIndexBytes) throw VeskError(invalidIndex());
    QByteArray bytes = Files::readAll(path);
    // Checked again on the bytes in hand, because the file may have grown since its size was
    // asked.
    if (bytes.size() > maximumIndexBytes) throw VeskError(invalidIndex());
    return bytes;
}

// Compares each id with those before it, as two pins with one id would share a picture file. The
// loops stop at the first failure.
void PinStore::validate(const PinSession& session)
{
    bool valid = session.version == 1 && session.pins.size() <= maximumPins;
    for (int i = 0; valid && i < session.pins.size(); ++i) {
        valid = validPin(session.pins[i]);
        for (int j = 0; valid && j < i; ++j) valid = session.pins[j].id != session.pins[i].id;
    }
    if (!valid) throw VeskError(QStringLiteral("The saved pin layout contains invalid records. Its files have been left untouched."));
}

// The remembered bytes and the loaded flag change last, so a throw on the way leaves both as they
// were. With no index, the remembered value is empty, and the next save then expects the file to
// be still absent.
PinSession PinStore::load()
{
    Files::createPrivateDirectories(directory);
    const std::optional<QByteArray> bytes = readIndex();
    const PinSession session = bytes ? PinSession::fromJson(*bytes) : PinSession();
    validate(session);
    expected_ = bytes;
    loaded_ = true;
    return session;
}

void PinStore::save(const PinSession& session)
{
    // Set afresh on each call, so a refusal over changed bytes does not linger once a later save
    // gets past that check.
    needsReopen_ = !loaded_;
    if (!loaded_) {
        throw VeskError(QStringLiteral("Saved pins could not be read. Their files have been preserved at ") + directory
                        + QStringLiteral("."));
    }
    validate(session);
    if (readIndex() != expected_) {
        needsReopen_ = true;
        throw VeskError(QStringLiteral("Saved pins changed outside Vesk. Reopen Vesk before changing them."));
    }
    const QByteArray bytes = session.toJson();
    writeIndex(bytes, indexPath());
    // Follows the write, so a failed write keeps the old bytes as the expected ones and a retry
    // can still match the untouched file.
    expected_ = bytes;
}

// Works on a copy and returns it; the caller's session is unchanged and stays the valid one if
// this throws.
PinSession PinStore::add(const PinnedCapture& pin, const QImage& image, const PinSession& session)
{
    if (session.pins.size() >= maximumPins) {
        throw VeskError(QStringLiteral("You can keep up to %1 pins. Close a pin before adding another; its library capture stays safe.")
                            .arg(maximumPins));
    }
    if (image.width() != pin.width || image.height() != pin.height) {
        throw VeskError(QStringLiteral("The pin dimensions do not match its image."));
    }
    PinSession added = session;
    if (session.hidden) {
        // Clearing the hide-all flag alone would bring the other pins back into view, so it is
        // first turned into a flag on each of them.
        for (PinnedCapture& other : added.pins) other.hidden = true;
    }
    added.pins.append(pin);
    added.hidden = false;
    validate(added);

    const QString path = imagePath(pin.id);
    // Also makes the cleanup below sound: the picture it deletes is one this call wrote, not an
    // earlier pin's.
    if (Files::kind(path) != Files::Kind::Absent) throw VeskError(QStringLiteral("A saved pin already uses this identifier."));
    Files::writeAtomically(path, ImageTools::png(image));
    try {
        save(added);
    } catch (...) {
        // A failed cleanup is swallowed so that the caller gets the save's own error.
        try {
            Files::removeFile(path);
        } catch (const std::exception&) {
        }
        throw;
    }
    return added;
}

// If save throws, the picture has not been touched and the pin is still whole. Once the index is
// written the pin is gone, so a failed delete is not reported.
PinSession PinStore::remove(const QUuid& id, const PinSession& session)
{
    const bool known = std::any_of(session.pins.cbegin(), session.pins.cend(), [&](const PinnedCapture& pin) { return pin.id == id; });
    if (!known) return session;
    PinSession removed = session;
    removed.pins.removeIf([&](const PinnedCapture& pin) { return pin.id == id; });
    save(removed);
    try {
        Files::removeFile(imagePath(id));
    } catch (const std::exception&) {
    }
    return removed;
}

QImage PinStore::preview(const PinnedCapture& pin, int maximumDimension) const
{
    const QString path = imagePath(pin.id);
    // A missing picture is told in the pin's own words, not as a file-system error.
    if (Files::kind(path) != Files::Kind::Regular) throw VeskError(unreadablePinImage());
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked before decoding, so a picture that does not match its record is refused
    // without reading its pixels.
    const QSize size = reader.size();
    if (!reader.canRead() || size != QSize(pin.width, pin.height)) throw VeskError(unreadablePinImage());
    // A request of 0 becomes 1, and 10,000 becomes 8192.
    const int limit = std::min(std::max(maximumDimension, 1), 8192);
    const int longer = std::max(size.width(), size.height());
    if (longer > limit) {
        // Only shrinks. With a limit of 200, a 4000 x 4 picture has scale 0.05; its height rounds
        // from 0.2 to 0 and is raised to 1, since an empty size could not be shown.
        const double scale = double(limit) / longer;
        reader.setScaledSize(QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))));
    }
    const QImage image = reader.read();
    if (image.isNull()) throw VeskError(unreadablePinImage());
    return image;
}

} // namespace vesk
