/*
 * Fills a top-level window with one capture's picture, loaded in the background, and a caption row
 * below it. Opening a new URL cancels the load in progress, resets the window and starts a
 * coroutine, which applies its result only if its cancel flag is still the one held in loading_.
 * That shared flag is both the stop signal for the worker and the identity of the current load.
 * Closing and dismissing drop the flag and the URL, so the next open loads afresh, even for the
 * same file.
 */
#include "quickaccess/QuickAccessPreview.h"

#include "library/InBackground.h"
#include "platform/Desktop.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "quickaccess/QuickAccessMedia.h"
#include "ui/PlainText.h"
#include "ui/RecordingDurationLabel.h"
#include "ui/VeskButtonStyle.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

QuickAccessPreview::QuickAccessPreview(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , pictureLabel_(new QLabel(this))
    , caption_(new QLabel(this))
    , openButton_(new QPushButton(QStringLiteral("Open"), this))
{
    // Closing only hides the window, so the owner's pointer stays valid and the window can open
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(320, 240);
    pictureLabel_->setAlignment(Qt::AlignCenter);
    // With an ignored size policy the pixmap's size cannot hold the window open; the label takes
    // the room it is given and showPicture fits the picture to it.
    pictureLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    VeskButtonStyle::apply(openButton_, VeskButtonStyle::Kind::secondary);
    connect(openButton_, &QPushButton::clicked, this, [this] {
        if (url_) Platform::desktop().openUrl(*url_);
    });
    auto* footer = new QHBoxLayout;
    footer->addWidget(caption_, 1);
    footer->addWidget(openButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(pictureLabel_, 1);
    layout->addLayout(footer);
}

QuickAccessPreview::~QuickAccessPreview()
{
    if (loading_) loading_->store(true);
}

QString QuickAccessPreview::caption() const
{
    return caption_->text();
}

void QuickAccessPreview::open(const QUrl& url, const QString& title, bool isVideo, const QRect& area)
{
    if (url_ != url) {
        if (loading_) loading_->store(true);
        url_ = url;
        picture_.reset();
        pictureLabel_->clear();
        const QString path = url.toLocalFile();
        setWindowTitle(PlainText::shown(title));
        caption_->setText(QStringLiteral("Loading…"));
        openButton_->setVisible(isVideo);
        // Each load gets a flag of its own: setting the old one back to false would revive the
        // load just cancelled.
        loading_ = std::make_shared<std::atomic<bool>>(false);
        load(this, path, isVideo, loading_);
        const QSize size(720, 520);
        // An area of 1920 × 1080 at the origin has its centre at (959, 539), which puts the top
        // left corner at (599, 279).
        setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
    show();
    raise();
    activateWindow();
}

void QuickAccessPreview::dismiss()
{
    if (loading_) loading_->store(true);
    loading_.reset();
    url_.reset();
    // hide() sends no close event, so closed() is not emitted and the caller is not told of its
    // own request.
    hide();
}

QCoro::Task<> QuickAccessPreview::load(QPointer<QuickAccessPreview> window, QString path, bool isVideo,
                                       std::shared_ptr<std::atomic<bool>> cancel)
{
    QCoro::Task<QuickAccessMedia::Preview> loading = inBackground([path, isVideo, cancel] {
        if (isVideo) return QuickAccessMedia::loadRecording(path, cancel);
        return QuickAccessMedia::Preview{ImageInput::read(path, maximumSide), std::nullopt};
    });
    const QuickAccessMedia::Preview preview = co_await std::move(loading);
    // The window is tested first because the last check reads through it.
    if (!window || cancel->load() || window->loading_ != cancel) co_return;
    window->loading_.reset();
    window->picture_ = preview.picture;
    QString caption = window->windowTitle();
    if (preview.duration) caption += QStringLiteral(" · ") + RecordingDurationLabel::formatted(*preview.duration);
    if (!preview.picture) caption = QStringLiteral("Preview unavailable");
    window->caption_->setText(caption);
    window->showPicture();
    Q_EMIT window->pictureLoaded();
}

void QuickAccessPreview::showPicture()
{
    if (!picture_) return;
    const qreal ratio = devicePixelRatioF();
    // Scales in device pixels: at a ratio of 2 a label of 600 × 400 gets a picture fitted into
    // 1200 × 800, and the ratio set below makes it draw at label size.
    QPixmap fitted = QPixmap::fromImage(
        picture_->scaled(pictureLabel_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    fitted.setDevicePixelRatio(ratio);
    pictureLabel_->setPixmap(fitted);
}

void QuickAccessPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void QuickAccessPreview::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (loading_) loading_->store(true);
    loading_.reset();
    url_.reset();
    // Sent last, so a handler that calls dismiss or open finds the load and the URL already
    // cleared.
    Q_EMIT closed();
}

void QuickAccessPreview::keyPressEvent(QKeyEvent* event)
{
    // Other modifier bits, such as the keypad's, do not count.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vesk
