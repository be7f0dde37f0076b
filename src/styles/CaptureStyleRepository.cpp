/*
 * Keeps the saved styles on disk as one JSON index plus a PNG file per custom background, and
 * draws their small previews. The public operations only pack their arguments and hand them to one
 * worker, where the private functions do the work, so the kept list and the preview cache need no
 * lock. Reads go through currentList, which loads and checks the index on first use. Changes are
 * made on a copy of that list and reach disk and memory through commit. A picture file is written
 * before the index names it and deleted after the index has stopped naming it.
 */
#include "styles/CaptureStyleRepository.h"

#include "library/CancellationError.h"
#include "library/Files.h"
#include "library/Graphemes.h"
#include "library/ImageTools.h"
#include "library/Json.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/ImageInput.h"

#include <QColor>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

// The background value that stands for a picture of the user's own. saveNow compares with this
// exact text to decide whether a PNG is stored, so a style with another background gets no
// imageID.
const QString customImageBackground = QStringLiteral("Custom image");

VeskError noLongerAvailable()
{
    return VeskError(QStringLiteral("This style is no longer available."));
}

VeskError unreadablePicture()
{
    return VeskError(QStringLiteral("This style’s background image is missing or unreadable. Choose an image and update the style."));
}

// An empty pointer means the work cannot be cancelled; renameNow and removeNow pass one to commit.
void stopIfCancelled(const CaptureStyleRepository::Cancel& cancel)
{
    if (cancel && cancel->load()) throw CancellationError();
}

// A picture that is no longer named by the index, or one a failed save wrote: its loss is never reported.
void removeQuietly(const QString& path)
{
    try {
        Files::removeFile(path);
    } catch (...) {
    }
}

// The light page with three lines of text that every preview shows on the style's backdrop.
QImage samplePage()
{
    QImage page(160, 100, QImage::Format_RGBA8888_Premultiplied);
    // A QImage is null when its memory cannot be allocated. thumbnailNow turns the null page into
    // "no preview".
    if (page.isNull()) return page;
    page.fill(QColor::fromRgbF(0.93f, 0.94f, 0.96f));
    QPainter painter(&page);
    const QColor bar = QColor::fromRgbF(0.62f, 0.66f, 0.73f);
    painter.fillRect(18, 36, 70, 6, bar);
    painter.fillRect(18, 56, 120, 6, bar);
    painter.fillRect(18, 76, 100, 6, bar);
    return page;
}

} // namespace

CaptureStyleRepository::CaptureStyleRepository(QString directory)
    : directory_(std::move(directory))
    , previews_(previewCostLimit, std::numeric_limits<qsizetype>::max())
{
}

QString CaptureStyleRepository::indexPath() const
{
    return Files::join(directory_, QStringLiteral("styles.json"));
}

QString CaptureStyleRepository::picturePath(const QUuid& imageID) const
{
    return Files::join(directory_, SavedCaptureStyle::pictureFileName(imageID));
}

QString CaptureStyleRepository::validName(const QString& name, const QList<SavedCaptureStyle>& styles, std::optional<QUuid> replacing)
{
    const QString trimmed = SavedCaptureStyle::trimmed(name);
    // The length is counted in graphemes after trimming, so a letter with a combining accent takes
    // one place, not two.
    if (trimmed.isEmpty() || Graphemes::count(trimmed) > SavedCaptureStyle::longestName || SavedCaptureStyle::hasControlCharacter(trimmed)) {
        throw VeskError(QStringLiteral("Give the style a name between 1 and 60 characters, on one line."));
    }
    for (const SavedCaptureStyle& style : styles) {
        // Leaving out the style being replaced lets an update keep its name and a rename change
        // only its capitals.
        if (replacing && style.id == *replacing) continue;
        if (SavedCaptureStyle::sameName(style.name, trimmed)) {
            throw VeskError(QStringLiteral("A style with that name already exists. Choose another name, or update the existing style."));
        }
    }
    return trimmed;
}

QByteArray CaptureStyleRepository::encodeIndex(const QList<SavedCaptureStyle>& styles)
{
    Json::Sorted list = Json::Sorted::array();
    for (const SavedCaptureStyle& style : styles) list.push_back(style.toJson());
    QByteArray bytes = Json::encode(Json::Sorted{{"version", 1}, {"styles", std::move(list)}});
    // Slashes are escaped as the files have always been written; in compact output one can only stand in text.
    return bytes.replace("/", "\\/");
}

// Accepts the index as a whole or throws. One bad entry fails the file, because a list without it
// would drop that entry from disk at the next commit.
QList<SavedCaptureStyle> CaptureStyleRepository::readIndex() const
{
    const QString path = indexPath();
    // A folder without an index is an empty store, not an error.
    if (Files::kind(path) == Files::Kind::Absent) return {};
    // One byte past the cap tells a file that is too large, also when its size cannot be known in advance.
    const QByteArray bytes = Files::readUpTo(path, maxIndexBytes + 1);
    if (bytes.size() > maxIndexBytes) throw VeskError(QStringLiteral("The saved styles file is too large to open."));

    const Json::Sorted index = Json::parse(bytes, QStringLiteral("The saved styles file"));
    const std::int64_t version = Json::integerAt(index, "version");
    QList<SavedCaptureStyle> styles;
    for (const Json::Sorted& object : Json::arrayAt(index, "styles")) styles.append(SavedCaptureStyle::fromJson(object));

    QSet<QUuid> ids;
    QSet<QUuid> imageIDs;
    bool distinct = true;
    for (const SavedCaptureStyle& style : styles) {
        // Styles without a picture cannot clash here. A picture shared by two styles is refused
        // because updating or removing one of them deletes its file, and the other would lose its
        // background.
        if (ids.contains(style.id) || (style.imageID && imageIDs.contains(*style.imageID))) distinct = false;
        ids.insert(style.id);
        if (style.imageID) imageIDs.insert(*style.imageID);
    }
    if (version != 1 || styles.size() > maxStyles || !distinct) {
        throw VeskError(QStringLiteral("The saved styles file could not be read. It has been left unchanged."));
    }
    for (const SavedCaptureStyle& style : styles) style.validate();
    return styles;
}

const QList<SavedCaptureStyle>& CaptureStyleRepository::currentList()
{
    // When the read throws, cached_ stays empty, so the next operation reads the file again. The
    // reference handed out shows the new list after a commit, which is why callers that change the
    // list copy it first.
    if (!cached_) cached_ = readIndex();
    return *cached_;
}

SavedCaptureStyle CaptureStyleRepository::record(const QUuid& id)
{
    for (const SavedCaptureStyle& style : currentList()) {
        if (style.id == id) return style;
    }
    throw noLongerAvailable();
}

// The single place where the index is written. The file goes first and cached_ second, so when the
// write throws, memory still holds the previous list. Cancellation is looked at here for the last
// time; past this line a save runs through.
void CaptureStyleRepository::commit(const QList<SavedCaptureStyle>& styles, const Cancel& cancel)
{
    stopIfCancelled(cancel);
    Files::createPrivateDirectories(directory_);
    Files::writeAtomically(indexPath(), encodeIndex(styles));
    cached_ = styles;
    // Every preview is drawn again after a change.
    previews_.clear();
}

SavedCaptureStyle CaptureStyleRepository::saveNow(const QString& name, const CapturePresentation& presentation,
                                                  const std::optional<QUuid>& replacing, const Cancel& cancel)
{
    QList<SavedCaptureStyle> styles = currentList();
    const QString trimmed = validName(name, styles, replacing);
    std::optional<SavedCaptureStyle> updated;
    // Throws when the style to update has been removed meanwhile, before anything is written.
    if (replacing) updated = record(*replacing);
    // Only a new style counts against the limit: with 100 stored, an update still goes through,
    // while a 101st style is refused.
    if (!updated && styles.size() >= maxStyles) {
        throw VeskError(QStringLiteral("You can save up to 100 styles. Remove one before adding another."));
    }
    // A picture is never rewritten in place: every save of one gets a fresh name.
    std::optional<QUuid> imageID;
    if (presentation.background == customImageBackground) imageID = QUuid::createUuid();

    SavedCaptureStyle style;
    style.id = updated ? updated->id : QUuid::createUuid();
    style.name = trimmed;
    style.background = presentation.background;
    style.padding = presentation.padding;
    style.radius = presentation.radius;
    style.shadow = presentation.shadow;
    style.imageID = imageID;
    // readIndex runs the same check on every style, so a value that fails it must not get into the
    // index: the whole file would be refused on the next read.
    style.validate();
    stopIfCancelled(cancel);

    std::optional<QString> writtenPicture;
    try {
        if (imageID) {
            const std::optional<QImage>& picture = presentation.customImage;
            if (!picture || picture->width() > maxPictureSide || picture->height() > maxPictureSide) {
                throw VeskError(QStringLiteral("Choose a background image up to 8,192 pixels per side before saving this style."));
            }
            const QByteArray png = ImageTools::png(*picture);
            if (png.size() > maxImageBytes) {
                throw VeskError(QStringLiteral("Choose a smaller background image. A saved style supports up to 64MB."));
            }
            stopIfCancelled(cancel);
            Files::createPrivateDirectories(directory_);
            const QString path = picturePath(*imageID);
            // Noted before the write, so the handler below also clears up after a write that
            // fails. It covers a failed or cancelled commit too, when no index names the new
            // picture.
            writtenPicture = path;
            Files::writeAtomically(path, png);
        }
        // An update keeps its id and is found here, so it takes its old place in the list; a new
        // style goes to the end.
        const auto position = std::find_if(styles.begin(), styles.end(), [&](const SavedCaptureStyle& s) { return s.id == style.id; });
        if (position != styles.end()) {
            *position = style;
        } else {
            styles.append(style);
        }
        commit(styles, cancel);
    } catch (...) {
        if (writtenPicture) removeQuietly(*writtenPicture);
        throw;
    }
    // Only now does the index on disk no longer name the old picture. Deleting it earlier would
    // leave the stored style without its background if commit failed. This also drops the picture
    // when the update changed to a background without one.
    if (updated && updated->imageID) removeQuietly(picturePath(*updated->imageID));
    return style;
}

void CaptureStyleRepository::renameNow(const QUuid& id, const QString& name)
{
    QList<SavedCaptureStyle> styles = currentList();
    const auto position = std::find_if(styles.begin(), styles.end(), [&](const SavedCaptureStyle& s) { return s.id == id; });
    if (position == styles.end()) throw noLongerAvailable();
    // The name is changed in the local copy, so a refused name leaves the kept list alone. Passing
    // the id keeps the style from clashing with itself.
    position->name = validName(name, styles, id);
    commit(styles, {});
}

void CaptureStyleRepository::removeNow(const QUuid& id)
{
    // Throws for an unknown id. The copy is needed after the commit, when the list no longer holds
    // the style but its picture still has to be deleted.
    const SavedCaptureStyle removed = record(id);
    QList<SavedCaptureStyle> styles = currentList();
    styles.removeIf([&](const SavedCaptureStyle& s) { return s.id == id; });
    commit(styles, {});
    if (removed.imageID) removeQuietly(picturePath(*removed.imageID));
}

// Every std::exception in here, from a missing file to a bad header, leaves as the same message
// about the background image. Reading one byte past the cap shows that a file is too large without
// loading all of it.
QByteArray CaptureStyleRepository::pictureBytes(const QUuid& imageID) const
{
    try {
        const QByteArray bytes = Files::readUpTo(picturePath(imageID), maxImageBytes + 1);
        if (bytes.size() > maxImageBytes) throw unreadablePicture();
        // The size is taken from the header, so a picture above 8192 pixels on a side is refused
        // before the callers decode its pixels.
        const std::optional<QSize> size = ImageInput::headerSize(bytes);
        if (!size || size->width() < 1 || size->height() < 1 || size->width() > maxPictureSide || size->height() > maxPictureSide) {
            throw unreadablePicture();
        }
        return bytes;
    } catch (const std::exception&) {
        throw unreadablePicture();
    }
}

CapturePresentation CaptureStyleRepository::presentationNow(const QUuid& id)
{
    const SavedCaptureStyle style = record(id);
    CapturePresentation presentation{style.background, style.padding, style.radius, style.shadow, std::nullopt};
    if (style.imageID) {
        presentation.customImage = ImageInput::decode(pictureBytes(*style.imageID));
        // Bytes with a good header can still fail to decode. Without this check the style would be
        // applied with its picture silently left out.
        if (!presentation.customImage) throw unreadablePicture();
    }
    return presentation;
}

// Answers from the cache when it can; otherwise draws the sample page on the style's backdrop. A
// missing style or unreadable picture throws, while a failed drawing gives an empty result that is
// not cached, so the next call tries again.
std::optional<QImage> CaptureStyleRepository::thumbnailNow(const QUuid& id)
{
    const QString key = uuidText(id);
    if (std::optional<QImage> cached = previews_.object(key)) return cached;
    const SavedCaptureStyle style = record(id);
    std::optional<QImage> reduced;
    if (style.imageID) reduced = ImageInput::decode(pictureBytes(*style.imageID), 256);

    const QImage page = samplePage();
    if (page.isNull()) return std::nullopt;
    // Padding and radius are divided by three to suit the small page, and the padding stops at 40:
    // a padding of 90 becomes 30, and one of 150 would be 50 but becomes 40.
    const CapturePresentation backdrop{style.background, std::min(style.padding / 3, 40.0), style.radius / 3, style.shadow, reduced};
    std::optional<QImage> preview = backdrop.render(page, 1);
    if (!preview || preview->isNull()) return std::nullopt;
    // The cost is the picture's size in bytes, widened to 64 bits before multiplying.
    previews_.insert(key, *preview, qint64(preview->bytesPerLine()) * preview->height());
    return preview;
}

QCoro::Task<QList<SavedCaptureStyle>> CaptureStyleRepository::list()
{
    // The list is copied on the worker, so the caller never holds a reference into cached_.
    return worker_.run([this]() -> QList<SavedCaptureStyle> { return currentList(); });
}

QCoro::Task<SavedCaptureStyle> CaptureStyleRepository::save(QString name, CapturePresentation presentation, std::optional<QUuid> replacing,
                                                            Cancel cancel)
{
    // The lambda owns its arguments, since it runs on another thread and the caller's own values
    // may be gone by then.
    return worker_.run([this, name = std::move(name), presentation = std::move(presentation), replacing, cancel = std::move(cancel)] {
        return saveNow(name, presentation, replacing, cancel);
    });
}

QCoro::Task<> CaptureStyleRepository::rename(QUuid id, QString name)
{
    return worker_.run([this, id, name = std::move(name)] { renameNow(id, name); });
}

QCoro::Task<> CaptureStyleRepository::remove(QUuid id)
{
    return worker_.run([this, id] { removeNow(id); });
}

QCoro::Task<CapturePresentation> CaptureStyleRepository::presentation(QUuid id)
{
    return worker_.run([this, id] { return presentationNow(id); });
}

QCoro::Task<std::optional<QImage>> CaptureStyleRepository::thumbnail(QUuid id)
{
    return worker_.run([this, id] { return thumbnailNow(id); });
}

} // namespace vesk
