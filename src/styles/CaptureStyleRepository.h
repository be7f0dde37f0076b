#pragma once

#include "library/CapturePresentation.h"
#include "library/CostLimitedCache.h"
#include "library/SerialWorker.h"
#include "styles/SavedCaptureStyle.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// The store of saved styles: the index "styles.json" and one "<imageID>.png" per custom background picture
// in one folder. Every operation runs on its own worker thread, one at a time and each to its end, so the
// store has a single reader and writer. The list is read once and then kept; previews are kept in a cache
// that every change empties.
class CaptureStyleRepository {
public:
    static constexpr qint64 maxIndexBytes = 1'048'576;
    static constexpr qint64 maxImageBytes = 67'108'864;
    static constexpr int maxPictureSide = 8192;
    static constexpr qsizetype maxStyles = 100;
    static constexpr qint64 previewCostLimit = 16'777'216;

    // A caller's wish to stop a save: looked at before any file is written.
    using Cancel = std::shared_ptr<const std::atomic<bool>>;

    // Nothing is read or created until the first operation.
    explicit CaptureStyleRepository(QString directory);

    const QString& directory() const { return directory_; }

    QCoro::Task<QList<SavedCaptureStyle>> list();
    // Stores the backdrop as a new style, or as an update of the style `replacing` names (its id and place
    // are kept), and returns the style as stored.
    QCoro::Task<SavedCaptureStyle> save(QString name, CapturePresentation presentation, std::optional<QUuid> replacing,
                                        Cancel cancel = {});
    QCoro::Task<> rename(QUuid id, QString name);
    // Removes the style and its background picture.
    QCoro::Task<> remove(QUuid id);
    // The style's backdrop with its background picture decoded, for applying it to a screenshot.
    QCoro::Task<CapturePresentation> presentation(QUuid id);
    // A 160 × 100 sample page on the style's backdrop; nothing when it cannot be drawn.
    QCoro::Task<std::optional<QImage>> thumbnail(QUuid id);

    // The name trimmed at both ends, as it is stored; throws when it is empty, too long, holds a control
    // character or matches another style's name without regard to case and accents. `replacing` names the
    // style whose own name is no conflict.
    static QString validName(const QString& name, const QList<SavedCaptureStyle>& styles, std::optional<QUuid> replacing);

    // The index's exact bytes for a list, as written to "styles.json".
    static QByteArray encodeIndex(const QList<SavedCaptureStyle>& styles);

private:
    QString indexPath() const;
    QString picturePath(const QUuid& imageID) const;

    // The bodies of the operations; they run on the worker only.
    const QList<SavedCaptureStyle>& currentList();
    SavedCaptureStyle record(const QUuid& id);
    void commit(const QList<SavedCaptureStyle>& styles, const Cancel& cancel);
    QList<SavedCaptureStyle> readIndex() const;
    SavedCaptureStyle saveNow(const QString& name, const CapturePresentation& presentation, const std::optional<QUuid>& replacing,
                              const Cancel& cancel);
    void renameNow(const QUuid& id, const QString& name);
    void removeNow(const QUuid& id);
    CapturePresentation presentationNow(const QUuid& id);
    std::optional<QImage> thumbnailNow(const QUuid& id);
    // The picture's bytes after its size and header checks.
    QByteArray pictureBytes(const QUuid& imageID) const;

    const QString directory_;
    std::optional<QList<SavedCaptureStyle>> cached_;
    CostLimitedCache<QString, QImage> previews_;
    SerialWorker worker_; // last, so it ends before the state its work touches
};

} // namespace vesk
