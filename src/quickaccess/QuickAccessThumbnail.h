#pragma once

#include "library/CaptureItem.h"
#include "quickaccess/QuickAccessMedia.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QProgressBar;

namespace vesk {

// The large preview tile of the shown capture: the screenshot, or a recording's first frame with a play
// badge and its duration. A click asks for the preview window; dragging hands the capture's file to other
// applications, as a copy only. The picture loads off the main thread and again when the capture's image
// revision changes; a different capture gets a new tile.
class QuickAccessThumbnail : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileHeight = 166;

    QuickAccessThumbnail(const CaptureItem& item, const QString& path, std::function<void()> preview,
                         QWidget* parent = nullptr);
    ~QuickAccessThumbnail() override;

    // The same capture with a newer record: reloads when its image revision changed.
    void setItem(const CaptureItem& item);

    const CaptureItem& item() const { return item_; }
    const std::optional<QImage>& image() const { return image_; }
    const std::optional<QString>& duration() const { return duration_; }
    bool failed() const { return failed_; }
    bool loading() const { return !image_ && !failed_; }
    // What a drag of the tile offers: the capture's file, or nothing when it is not there.
    QMimeData* dragData() const;

Q_SIGNALS:
    // A load ended, with or without a picture.
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QString key(const CaptureItem& item);
    void startLoading();
    static QCoro::Task<> run(QPointer<QuickAccessThumbnail> tile, CaptureItem item, QString path,
                             std::shared_ptr<std::atomic<bool>> cancel);
    void apply(const QuickAccessMedia::Preview& preview);

    CaptureItem item_;
    QString path_;
    std::function<void()> preview_;
    std::optional<QImage> image_;
    std::optional<QString> duration_;
    bool failed_ = false;
    std::shared_ptr<std::atomic<bool>> loading_;
    QProgressBar* progress_;
    std::optional<QPoint> pressedAt_;
};

} // namespace vesk
