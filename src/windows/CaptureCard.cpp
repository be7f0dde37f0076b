/*
 * Shows one capture as a card: preview, favorite star, title with an actions menu, and a detail
 * row with a share button. setItem swaps the record in place and refresh copies its fields into
 * the child widgets. The picture arrives separately: showing the card starts a coroutine, and
 * hiding it, loading another key or destroying the card cancels that through a shared flag. Mouse
 * events of the card, its preview and its star pass through one event filter, which turns a long
 * enough press and move into a file drag.
 */
#include "windows/CaptureCard.h"

#include "library/AppModel.h"
#include "library/InBackground.h"
#include "library/ReferenceDate.h"
#include "library/ThumbnailStore.h"
#include "platform/DateText.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "sharing/CloudModel.h"
#include "sharing/CloudShareButton.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "windows/CapturePreviewButton.h"
#include "windows/FavoriteStarButton.h"
#include "windows/RecordingPreview.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int textTop = 10;
constexpr int textSide = 12;
constexpr int textSpacing = 7;
constexpr int titleRowHeight = 20;
constexpr int detailRowHeight = 16;
constexpr int starPadding = 9;
// The preview has its own constant for the corner that the star takes up. Changing the padding or
// the diameter without it stops the build.
static_assert(starPadding + FavoriteStarButton::diameter == CapturePreviewButton::starCorner);
// Strip kept free below the body for its shadow. The body ends 3.5 pixels above the widget's
// bottom edge and the shadow lies 2 lower, so it ends 1.5 pixels above that edge.
constexpr int shadowRoom = 3;

QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

CaptureCard::CaptureCard(const CaptureItem& item, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , model_(model)
    , preview_(new CapturePreviewButton(this))
    , star_(new FavoriteStarButton(preview_))
    , title_(new PlainLabel({}, this))
    , actions_(new PullDownButton({}, this))
    , kind_(new QLabel(this))
    , date_(new PlainLabel({}, this))
    , share_(nullptr)
    , size_(new PlainLabel({}, this))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(cardHeight());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, shadowRoom);
    column->setSpacing(0);
    column->addWidget(preview_);
    connect(preview_, &QAbstractButton::clicked, this, &CaptureCard::open);
    preview_->installEventFilter(this);
    // The card filters its own events too, so a drag can also start outside the preview and the
    // star.
    installEventFilter(this);

    star_->setObjectName(QStringLiteral("favorite"));
    star_->installEventFilter(this);
    connect(star_, &QAbstractButton::clicked, this, [this] { model_.toggleFavorite(item_); });

    auto* text = new QVBoxLayout;
    text->setContentsMargins(textSide, textTop, textSide, textTop);
    text->setSpacing(textSpacing);
    column->addLayout(text);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title_->setFont(pixelFont(font(), 12, QFont::Medium));
    title_->setFixedHeight(titleRowHeight);
    titleRow->addWidget(title_, 1);
    title_->setObjectName(QStringLiteral("title"));
    actions_->setObjectName(QStringLiteral("actions"));
    preview_->setObjectName(QStringLiteral("preview"));
    date_->setObjectName(QStringLiteral("date"));
    size_->setObjectName(QStringLiteral("pixelSize"));
    actions_->setIndicatorShown(false);
    actions_->setBorderless(true);
    actions_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    actions_->setFixedSize(22, titleRowHeight);
    Symbols::apply(actions_, QStringLiteral("ellipsis"));
    // Filling the menu as it opens means that a change of record needs no menu update.
    connect(actions_->pullDownMenu(), &QMenu::aboutToShow, this, &CaptureCard::fillActionsMenu);
    titleRow->addWidget(actions_);
    text->addLayout(titleRow);

    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(4);
    const QFont detailFont = pixelFont(font(), 10, QFont::Normal);
    for (QWidget* part : std::initializer_list<QWidget*>{kind_, date_, size_}) {
        part->setFont(detailFont);
        part->setForegroundRole(QPalette::PlaceholderText);
    }
    kind_->setFixedSize(12, detailRowHeight);
    detailRow->addWidget(kind_);
    detailRow->addWidget(date_, 1);
    // replaceShareButton inserts at index 2 of this layout, so the icon and the date go in before
    // the call and the pixel size after it.
    detailRow_ = detailRow;
    replaceShareButton();
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detailRow->addWidget(size_);
    text->addLayout(detailRow);

    refresh();
}

CaptureCard::~CaptureCard()
{
    cancelLoading();
}

// Adds up the column that the constructor builds, and the card's height is fixed to the result, so
// a change to the rows or margins must be made here as well. Below the preview this comes to 10 +
// 20 + 7 + 16 + 10 + 3 = 66 pixels.
int CaptureCard::cardHeight()
{
    return CapturePreviewButton::previewHeight + textTop + titleRowHeight + textSpacing + detailRowHeight + textTop +
           shadowRoom;
}

// Shows another record, or a newer state of the same one. The old key is taken before item_ is
// overwritten, so that the two can be compared at the end. Only a different id blanks the picture;
// a new image revision keeps the old one on show until its replacement is ready. A hidden card
// loads nothing here, because showEvent does so when it appears.
void CaptureCard::setItem(const CaptureItem& item)
{
    if (item == item_) return;
    const QString oldKey = thumbnailKey();
    if (item.id != item_.id) {
        preview_->setThumbnail({});
        hover_ = false;
    }
    const bool shared = item.id == item_.id && item.filename == item_.filename && item.title == item_.title;
    item_ = item;
    // The share control uploads the record it was made for, under its title.
    if (!shared) replaceShareButton();
    refresh();
    if (thumbnailKey() != oldKey && isVisible()) startLoading();
}

// Names the picture to load by id and image revision. A missing revision counts as 0, so the key
// ends in -0, and revision 3 ends in -3.
QString CaptureCard::thumbnailKey() const
{
    return item_.idText() + QLatin1Char('-') + QString::number(item_.imageRevision.value_or(0));
}

const QImage& CaptureCard::thumbnail() const
{
    return preview_->thumbnail();
}

QString CaptureCard::filePath() const
{
    return QDir(model_.library()).filePath(item_.filename);
}

QMenu* CaptureCard::actionsMenu() const
{
    return actions_->pullDownMenu();
}

// The share button is deleted and rebuilt when setItem brings another id, filename or title, so
// the list must be fetched again after that.
QList<QWidget*> CaptureCard::tabStops() const
{
    return {actions_, share_};
}

void CaptureCard::open()
{
    if (model_.onEdit) model_.onEdit(item_);
}

// The first call finds share_ null and inserts the button. Later calls swap it in place:
// replaceWidget returns the old layout item, which the caller must delete, and the old button is
// deleted separately.
void CaptureCard::replaceShareButton()
{
    auto* button = new CloudShareButton(CloudModel::shared(), item_, model_.library(), {}, this);
    button->setFixedSize(detailRowHeight, detailRowHeight);
    button->setIconSize(QSize(12, 12));
    if (share_) {
        delete detailRow_->replaceWidget(share_, button);
        delete share_;
    } else {
        detailRow_->insertWidget(2, button);
    }
    share_ = button;
}

void CaptureCard::refresh()
{
    const bool video = item_.isVideo;
    preview_->setVideo(video);
    preview_->setAccessibleName(tr("Open ") + item_.title);
    preview_->setToolTip(video ? tr("Open recording") : tr("Edit screenshot"));
    title_->setText(item_.title);
    actions_->setAccessibleName(tr("Actions for ") + item_.title);
    const QString kind = video ? QStringLiteral("video") : QStringLiteral("photo");
    if (kind_->property("vesk.symbol").toString() != kind) Symbols::apply(kind_, kind, 10);
    date_->setText(DateText::shortDate(ReferenceDate::toDateTime(item_.created)));
    size_->setText(QStringLiteral("%1 × %2").arg(item_.width).arg(item_.height));
    refreshStar();
}

// The star keeps to the preview's top right corner. The update() is for the card itself, whose
// border color depends on hover_.
void CaptureCard::refreshStar()
{
    star_->setState(item_.favorite, hover_);
    star_->move(preview_->width() - starPadding - FavoriteStarButton::diameter, starPadding);
    update();
}

// Runs at each opening, so the old entries are cleared first. The handlers hold copies of the
// record and the path, because setItem may replace item_ while the menu is open.
void CaptureCard::fillActionsMenu()
{
    QMenu* menu = actions_->pullDownMenu();
    menu->clear();
    const bool video = item_.isVideo;
    // Each action works on the record the card shows when the menu opens.
    const CaptureItem item = item_;
    AppModel* model = &model_;
    menu->addAction(tr("Open"), this, [model, item] {
        if (model->onEdit) model->onEdit(item);
    });
    menu->addAction(video ? tr("Copy original video") : tr("Copy"), this, [model, item] { model->copy(item); });
    menu->addAction(video ? PlainText::label(tr("Edit & export…")) : tr("Export…"), this, [model, item] { model->exportCapture(item); });
    menu->addAction(item.favorite ? tr("Remove favorite") : tr("Add favorite"), this,
                    [model, item] { model->toggleFavorite(item); });
    const QString path = filePath();
    menu->addAction(tr("Show in File Manager"), this, [path] { Platform::desktop().reveal(path); });
    menu->addSeparator();
    QAction* trash = menu->addAction(tr("Move to Trash"), this, [model, item] { model->remove(item); });
    trash->setProperty("destructive", true);
}

QMimeData* CaptureCard::dragData() const
{
    auto* data = new QMimeData;
    const QString path = filePath();
    // If the file is missing, the data stays empty and the drag has nothing to drop.
    if (QFileInfo(path).isFile()) data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

QDrag* CaptureCard::makeDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    // Before a thumbnail has loaded, the drag goes without a picture. Otherwise it is fitted into
    // 120 by 120, so 1600 by 1200 becomes 120 by 90.
    if (!thumbnail().isNull()) {
        drag->setPixmap(QPixmap::fromImage(thumbnail().scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return drag;
}

void CaptureCard::startDrag()
{
    // Events are still handled while exec waits for the drop, so the card may be destroyed
    // meanwhile and take its child, the drag, with it. The QPointer then reads null.
    const QPointer<QDrag> drag = makeDrag();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (drag) drag->deleteLater();
}

// Each load gets a flag of its own. The previous coroutine still holds the old one, now set, and
// the new one compares its flag with loading_ to tell whether it is still the latest.
void CaptureCard::startLoading()
{
    cancelLoading();
    loading_ = std::make_shared<std::atomic<bool>>(false);
    loadThumbnail(this, item_, filePath(), loading_);
}

void CaptureCard::cancelLoading()
{
    // The coroutine shares ownership of the flag, so dropping the pointer alone would not stop it.
    if (loading_) loading_->store(true);
    loading_.reset();
}

// The arguments are values because the coroutine outlives the call that starts it. After each wait
// the card may be gone or busy with another load, so the same check is repeated before card is
// used again.
QCoro::Task<> CaptureCard::loadThumbnail(QPointer<CaptureCard> card, CaptureItem item, QString path,
                                         std::shared_ptr<std::atomic<bool>> cancel)
{
    std::optional<QImage> image;
    if (item.isVideo) {
        QCoro::Task<std::optional<QImage>> frame = RecordingPreview::firstFrame(path, cancel);
        image = co_await std::move(frame);
    } else {
        QCoro::Task<std::optional<QImage>> thumbnail =
            ThumbnailStore::shared().image(path, item.imageRevision.value_or(0), cancel);
        image = co_await std::move(thumbnail);
    }
    // Gone, hidden, or asked for another key meanwhile: this result is stale.
    if (!card || cancel->load() || card->loading_ != cancel) co_return;
    // A failed load leaves the preview as it is and does not emit thumbnailLoaded.
    if (!image) {
        card->loading_.reset();
        co_return;
    }
    // Scaling a thumbnail to the card takes milliseconds: done here, it would stall a scrolling grid.
    const QSize pixels = card->preview_->fittedRect(image->size()).size() * card->devicePixelRatioF();
    // Never resumed inside the call that asked for the load, so a new key keeps the old preview until then.
    QCoro::Task<QImage> fitting = inBackground([picture = *image, pixels] {
        return picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
    const QImage fitted = co_await std::move(fitting);
    if (!card || cancel->load() || card->loading_ != cancel) co_return;
    // Reset before the signal, so that a slot which starts another load keeps its new flag.
    card->loading_.reset();
    card->preview_->setThumbnail(*image, fitted);
    Q_EMIT card->thumbnailLoaded();
}

void CaptureCard::paintEvent(QPaintEvent*)
{
    // Every card of a grid has the same size, so the antialiased shape is drawn once per look and size
    // and then only copied: drawing it for each card made most of the cost of painting a screenful.
    const ColorScheme scheme = Theme::schemeOf(this);
    const qreal ratio = devicePixelRatioF();
    // The key must name whatever varies in the drawing below, or cards would share a wrong
    // picture. A hovered card of 240 by 300 with scheme value 0 at ratio 2 gives
    // vesk.card/240x300/0/1/2.
    const QString key = QStringLiteral("vesk.card/%1x%2/%3/%4/%5")
                            .arg(width())
                            .arg(height())
                            .arg(int(scheme))
                            .arg(hover_)
                            .arg(ratio);
    QPixmap background;
    if (!QPixmapCache::find(key, &background)) {
        background = QPixmap(size() * ratio);
        background.setDevicePixelRatio(ratio);
        background.fill(Qt::transparent);
        QPainter painter(&background);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border is 0.75 wide and centered on the path, so the half-pixel inset keeps its
        // outer 0.375 inside the pixmap.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - shadowRoom);
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, 2), cornerRadius, cornerRadius);
        painter.fillPath(shadow, QColor(0, 0, 0, 9));
        QPainterPath shape;
        shape.addRoundedRect(body, cornerRadius, cornerRadius);
        painter.fillPath(shape, Theme::card(scheme));
        painter.setPen(QPen(hover_ ? Theme::withAlpha(Theme::accent(scheme), 0.4) : Theme::border(scheme), 0.75));
        painter.drawPath(shape);
        painter.end();
        QPixmapCache::insert(key, background);
    }
    QPainter(this).drawPixmap(0, 0, background);
}

void CaptureCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hover_ = true;
    refreshStar();
}

void CaptureCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hover_ = false;
    refreshStar();
}

void CaptureCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding cancels a load in progress, so each showing starts a new one.
    startLoading();
}

void CaptureCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    cancelLoading();
}

void CaptureCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // refresh ends in an update(), after which paintEvent looks up the background for the new
    // scheme.
    if (event->type() == QEvent::PaletteChange) refresh();
}

bool CaptureCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview_ && event->type() == QEvent::Resize) {
        // The layout may change the preview's width after refreshStar has placed the star.
        star_->move(preview_->width() - starPadding - FavoriteStarButton::diameter, starPadding);
    }
    // A press that moves far enough anywhere on the card drags the capture out instead of clicking.
    if (watched == preview_ || watched == star_ || watched == this) {
        // Null for the card itself, which has no pressed look to undo.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pressed_ = mouse->button() == Qt::LeftButton;
            pressPosition_ = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Manhattan length adds both axes: with a start distance of 10, moving 6 across and 4
            // down is enough.
            if (pressed_ && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->globalPosition().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
                // The release that ends a drag may never reach this filter, so the press is
                // forgotten now. Raising the button keeps the gesture from also counting as a
                // click.
                pressed_ = false;
                if (button) button->setDown(false);
                startDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
