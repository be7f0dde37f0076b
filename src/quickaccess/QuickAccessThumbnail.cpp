/*
 * Draws one capture's tile and turns mouse input on it into a click or a drag. The constructor
 * starts a load, and setItem starts another when the capture's key changes; a coroutine waits for
 * the media and passes it to apply, which keeps picture and duration for the next paint. Each
 * start replaces loading_, so a late result with an older flag is dropped. A left press is
 * remembered in pressedAt_ until a far enough move makes it a drag or the release ends it.
 */
#include "quickaccess/QuickAccessThumbnail.h"

#include "ui/RecordingDurationLabel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>

namespace vesk {

namespace {
constexpr qreal tileRadius = 10;
constexpr int pictureInset = 9;
constexpr int badgeSide = 40;
}

QuickAccessThumbnail::QuickAccessThumbnail(const CaptureItem& item, const QString& path, std::function<void()> preview,
                                           QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , path_(path)
    , preview_(std::move(preview))
    , progress_(new QProgressBar(this))
{
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item.isVideo ? QStringLiteral("Preview original recording") : QStringLiteral("Preview screenshot"));
    setToolTip(item.isVideo ? QStringLiteral("Preview or drag the original recording") : QStringLiteral("Preview or drag the screenshot"));
    // A range of 0 to 0 makes the bar a busy indicator, as the load reports no progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(64, 6);
    startLoading();
}

QuickAccessThumbnail::~QuickAccessThumbnail()
{
    // The coroutine holds its own reference to the flag, so the flag outlives the tile and can
    // still be read by a running load.
    if (loading_) loading_->store(true);
}

// Id and image revision together name one picture. A missing revision counts as 0, so going from
// none to 0 does not reload.
QString QuickAccessThumbnail::key(const CaptureItem& item)
{
    return item.idText() + QLatin1Char('-') + QString::number(item.imageRevision.value_or(0));
}

void QuickAccessThumbnail::setItem(const CaptureItem& item)
{
    // Compared before item_ is overwritten; a record that differs only in its title, for example,
    // is stored without a reload.
    const bool reload = key(item) != key(item_);
    item_ = item;
    if (reload) startLoading();
}

void QuickAccessThumbnail::startLoading()
{
    if (loading_) loading_->store(true);
    // The old picture goes at once: with no image and no failure, loading() stays true until apply
    // has run.
    image_.reset();
    duration_.reset();
    failed_ = false;
    progress_->show();
    update();
    loading_ = std::make_shared<std::atomic<bool>>(false);
    run(this, item_, path_, loading_);
}

// Static and fed by value, because the tile may be deleted while the coroutine waits; the guarded
// pointer then reads null on return.
QCoro::Task<> QuickAccessThumbnail::run(QPointer<QuickAccessThumbnail> tile, CaptureItem item, QString path,
                                        std::shared_ptr<std::atomic<bool>> cancel)
{
    QCoro::Task<QuickAccessMedia::Preview> loading = QuickAccessMedia::load(item, path, cancel);
    const QuickAccessMedia::Preview preview = co_await std::move(loading);
    // A tile gone, or reloading for a newer revision meanwhile, keeps what it has.
    if (!tile || cancel->load() || tile->loading_ != cancel) co_return;
    // Cleared before apply, because a listener of loaded() may start another load, whose flag must
    // not be dropped here.
    tile->loading_.reset();
    tile->apply(preview);
}

void QuickAccessThumbnail::apply(const QuickAccessMedia::Preview& preview)
{
    image_ = preview.picture;
    duration_ = preview.duration ? std::optional<QString>(RecordingDurationLabel::formatted(*preview.duration)) : std::nullopt;
    // Failure follows the picture alone. A recording with a duration but no frame counts as
    // failed, yet paintEvent still draws its duration.
    failed_ = !image_;
    progress_->hide();
    update();
    Q_EMIT loaded();
}

QMimeData* QuickAccessThumbnail::dragData() const
{
    // The caller owns the result; in a drag, QDrag takes it over.
    auto* data = new QMimeData;
    if (QFileInfo(path_).isFile()) data->setUrls({QUrl::fromLocalFile(path_)});
    return data;
}

void QuickAccessThumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
}

void QuickAccessThumbnail::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = Theme::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    painter.setClipPath(shape);
    painter.fillRect(rect(), Theme::canvas(scheme));

    // A tile 300 wide and 166 high leaves 282 × 148 for the picture.
    const QRect inner = rect().adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset);
    if (image_) {
        const QSize fitted = image_->size().scaled(inner.size(), Qt::KeepAspectRatio);
        // QRect::center rounds down for even sizes, hence the added 1. For an inner height of 148
        // starting at 9, the centre is 82, and 83 minus 74 gives 9, the top edge again.
        const QRect target(inner.center().x() + 1 - fitted.width() / 2, inner.center().y() + 1 - fitted.height() / 2,
                           fitted.width(), fitted.height());
        painter.drawImage(target, *image_);
        if (item_.isVideo) {
            const QRect badge(rect().center().x() + 1 - badgeSide / 2, rect().center().y() + 1 - badgeSide / 2, badgeSide, badgeSide);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawEllipse(badge);
            // Taking 12 from each side of the 40 pixel badge leaves the 16 pixels of the symbol.
            painter.drawPixmap(badge.adjusted(12, 12, -12, -12), Symbols::pixmap(QStringLiteral("play.fill"), 16, Qt::white, devicePixelRatioF()));
        }
    } else if (failed_) {
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        QFont caption = font();
        caption.setPixelSize(10);
        painter.setFont(caption);
        const QString text = QStringLiteral("Preview unavailable");
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        const int iconSide = 12;
        // Icon, gap and text are centred as one block: a text 90 wide gives 106 in total, which
        // starts at 97 in a tile 300 wide.
        const int total = iconSide + 4 + textWidth;
        const int x = rect().center().x() + 1 - total / 2;
        const int y = rect().center().y() + 1;
        painter.drawPixmap(QRect(x, y - iconSide / 2, iconSide, iconSide),
                           Symbols::pixmap(item_.isVideo ? QStringLiteral("video.slash") : QStringLiteral("photo"), iconSide, secondary,
                                           devicePixelRatioF()));
        painter.setPen(secondary);
        painter.drawText(QRect(x + iconSide + 4, y - 10, textWidth + 1, 20), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    if (duration_) {
        QFont badgeFont = font();
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::Medium);
        badgeFont.setFixedPitch(true);
        painter.setFont(badgeFont);
        const QFontMetrics metrics(badgeFont);
        const QSize size(metrics.horizontalAdvance(*duration_) + 14, metrics.height() + 8);
        // QRect::right and bottom name the last pixel inside, so adding 1 gives the true edge and
        // the capsule sits flush in the corner. A text of 28 × 12 makes it 42 × 20.
        const QRect capsule(inner.right() + 1 - size.width(), inner.bottom() + 1 - size.height(), size.width(), size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 166));
        painter.drawRoundedRect(capsule, size.height() / 2.0, size.height() / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, *duration_);
    }
    painter.setClipping(false);
    QPainterPath border;
    // Half of the 0.5 pen lies on each side of the path, so an inset of 0.25 puts the border's
    // outer edge exactly on the tile's edge.
    border.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), tileRadius - 0.25, tileRadius - 0.25);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(border, QPen(Theme::border(scheme), 0.5));
}

void QuickAccessThumbnail::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->position().toPoint();
}

void QuickAccessThumbnail::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 and 3 is
    // still a click, and one of 6 and 4 starts a drag.
    if (!pressedAt_ || (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before exec, which runs events until the drop, so this press can start neither a
    // second drag nor a click.
    pressedAt_.reset();
    // Only a copy is offered: a file manager taking a move would remove the library's original.
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(dragData());
    if (image_) drag->setPixmap(QPixmap::fromImage(image_->scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The tile owns the drag and may be replaced while exec runs; the guarded pointer is then null
    // and nothing is deleted twice.
    if (drag) drag->deleteLater();
}

void QuickAccessThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_) return QWidget::mouseReleaseEvent(event);
    pressedAt_.reset();
    // A press near the edge can be let go outside without reaching the drag distance; that is no
    // click.
    if (rect().contains(event->position().toPoint()) && preview_) preview_();
}

} // namespace vesk
