/*
 * Shows a player's current frame under an overlaid control bar, and can present the same player in
 * a second, full-screen instance of itself. Playback state lives in the player: the controls send
 * it commands, and its signals come back as repaints and calls to refreshControls and refreshTime.
 * Two timers work beside those signals, one keeping the times moving during playback and one
 * hiding the idle bar. setPlayer accepts null, so code that uses player_ has to check it first, as
 * the methods here do.
 */
#include "recording/views/PlayerView.h"

#include "platform/media/Player.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

namespace vesk {

namespace {

constexpr int kBarHeight = 36;
// While playing, the controls step aside after this long without the pointer moving.
constexpr int kHideAfterMs = 2000;

QString clockText(double seconds)
{
    // Negative times read 0:00, and minutes aren't split into hours: 3725 seconds gives 62:05.
    const int whole = std::max(0, int(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QToolButton* barButton(QWidget* parent, const QString& symbol, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The controls refuse focus so that keys keep going to the view, whose keyPressEvent handles
    // Escape in full screen.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    Symbols::apply(button, symbol, 16);
    return button;
}

} // namespace

PlayerView::PlayerView(QWidget* parent)
    : QWidget(parent)
    , bar_(new QWidget(this))
    , playButton_(barButton(bar_, QStringLiteral("play.fill"), tr("Play")))
    , scrubber_(new QSlider(Qt::Horizontal, bar_))
    , elapsed_(new QLabel(bar_))
    , remaining_(new QLabel(bar_))
    , muteButton_(barButton(bar_, QStringLiteral("speaker.wave.2.fill"), tr("Mute")))
    , volume_(new QSlider(Qt::Horizontal, bar_))
    , fullScreenButton_(barButton(bar_, QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Full Screen")))
{
    // Without tracking, move events arrive only while a button is held, and moving the pointer
    // couldn't bring the bar back.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(160, 90);
    bar_->setObjectName(QStringLiteral("playerControls"));
    bar_->setAutoFillBackground(false);
    bar_->setStyleSheet(QStringLiteral("#playerControls { background: rgba(20, 20, 20, 190); border-radius: 8px; }"
                                       "QLabel { color: white; }"));
    scrubber_->setObjectName(QStringLiteral("playerScrubber"));
    scrubber_->setFocusPolicy(Qt::NoFocus);
    volume_->setRange(0, 100);
    volume_->setValue(100);
    volume_->setFixedWidth(70);
    volume_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(playButton_);
    row->addWidget(elapsed_);
    row->addWidget(scrubber_, 1);
    row->addWidget(remaining_);
    row->addWidget(muteButton_);
    row->addWidget(volume_);
    row->addWidget(fullScreenButton_);

    connect(playButton_, &QToolButton::clicked, this, [this] {
        if (!player_) return;
        if (player_->rate() > 0) {
            player_->pause();
        } else {
            player_->play();
        }
    });
    // Dragging the scrubber seeks straight away, as the standard player does.
    connect(scrubber_, &QSlider::sliderMoved, this, [this](int milliseconds) {
        // sliderMoved comes from dragging, so the setValue in refreshTime doesn't cause a seek.
        // The slider counts milliseconds, hence the timescale of 1000.
        if (player_) player_->seek(media::Time(milliseconds, 1000));
    });
    connect(muteButton_, &QToolButton::clicked, this, [this] {
        if (player_) player_->setMuted(!player_->isMuted());
        // No signal for muting is connected, so the icon has to be updated here.
        refreshControls();
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        if (player_) player_->setVolume(float(value) / 100.0f);
    });
    connect(fullScreenButton_, &QToolButton::clicked, this, &PlayerView::toggleFullScreen);

    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &PlayerView::refreshTime);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kHideAfterMs);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        // Checked when the time is up, not when the timer starts: playback may have stopped since,
        // and a pointer resting on the bar keeps it visible.
        if (player_ && player_->rate() > 0 && !bar_->underMouse()) bar_->hide();
    });
    refreshControls();
}

PlayerView::~PlayerView()
{
    // The full-screen copy shares this view's player, so it is closed before detach pauses that
    // player.
    if (fullScreen_) fullScreen_->close();
    // The full-screen copy hands the player back to the inline view, which keeps it playing.
    if (!fullScreenCopy_) detach();
}

void PlayerView::setPlayer(media::Player* player)
{
    if (player == player_) return;
    // Only this view's own connections are dropped, because the full-screen copy or the inline
    // view may be connected to the same player.
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) disconnect(connection);
    connections_.clear();
    player_ = player;
    if (player_) {
        connections_.append(connect(player_, &media::Player::frameChanged, this, qOverload<>(&QWidget::update)));
        connections_.append(connect(player_, &media::Player::rateChanged, this, [this] {
            refreshControls();
            // Also resets the hide countdown: it starts when playback begins and stops on pause,
            // leaving the bar in view.
            showControls();
        }));
        // Keeps the times right while paused as well, when the ticker is stopped but a new frame
        // may still arrive.
        connections_.append(connect(player_, &media::Player::frameChanged, this, &PlayerView::refreshTime));
        volume_->setValue(int(player_->volume() * 100 + 0.5));
        player_->setPictureSize(devicePixels());
    }
    refreshControls();
    update();
}

void PlayerView::detach()
{
    // setPlayer forgets the player, so the pause has to come first.
    if (player_) player_->pause();
    setPlayer(nullptr);
}

void PlayerView::refreshControls()
{
    const bool playing = player_ && player_->rate() > 0;
    Symbols::apply(playButton_, playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 16);
    playButton_->setToolTip(playing ? tr("Pause") : tr("Play"));
    const bool muted = player_ && player_->isMuted();
    Symbols::apply(muteButton_, muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), 16);
    muteButton_->setToolTip(muted ? tr("Unmute") : tr("Mute"));
    if (playing) {
        // Calling start on an active timer would begin its 100 ms interval again, so a running
        // ticker is left alone.
        if (!ticker_.isActive()) ticker_.start();
    } else {
        ticker_.stop();
    }
    refreshTime();
}

void PlayerView::refreshTime()
{
    const media::PlayerItem* item = player_ ? player_->currentItem() : nullptr;
    const double duration = item && item->duration().isNumeric() ? item->duration().seconds() : 0;
    const double now = player_ ? player_->currentTime().seconds() : 0;
    // Without an item or a numeric duration the range becomes 0 to 0, which pins the handle at the
    // start.
    scrubber_->setRange(0, int(duration * 1000));
    // During a drag the handle belongs to the user; setting it here would pull it away from the
    // pointer.
    if (!scrubber_->isSliderDown()) scrubber_->setValue(int(now * 1000));
    elapsed_->setText(clockText(now));
    // Rounds the remaining time up, so half a second left still reads -0:01 and the end itself
    // reads -0:00.
    remaining_->setText(QStringLiteral("-") + clockText(duration - now + 0.999));
}

void PlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!player_ || player_->currentFrame().isNull()) return;
    const QImage& frame = player_->currentFrame();
    // The whole picture, as large as fits, centred.
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    // A 1920×1080 frame in a 640×400 view becomes 640×360, with 20 black rows above and below.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

void PlayerView::resizeEvent(QResizeEvent*)
{
    layoutControls();
    if (player_) player_->setPictureSize(devicePixels());
}

QSize PlayerView::devicePixels() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void PlayerView::layoutControls()
{
    const int margin = 8;
    // A view 1000 wide gets a bar of 640 starting at x = 180; one 300 wide gets a bar of 284.
    const int barWidth = std::min(width() - 2 * margin, 640);
    bar_->setGeometry((width() - barWidth) / 2, height() - kBarHeight - margin, barWidth, kBarHeight);
    bar_->raise();
}

void PlayerView::mouseMoveEvent(QMouseEvent* event)
{
    showControls();
    QWidget::mouseMoveEvent(event);
}

void PlayerView::enterEvent(QEnterEvent* event)
{
    showControls();
    QWidget::enterEvent(event);
}

void PlayerView::leaveEvent(QEvent* event)
{
    // The bar covers the foot of the picture (a camera overlay often sits there): it goes with the pointer,
    // unless a slider is being dragged.
    if (!scrubber_->isSliderDown() && !volume_->isSliderDown()) {
        hideTimer_.stop();
        bar_->hide();
    }
    QWidget::leaveEvent(event);
}

void PlayerView::showControls()
{
    bar_->show();
    if (player_ && player_->rate() > 0) {
        // Starting the timer again restarts it, so each pointer move during playback grants
        // another full two seconds.
        hideTimer_.start();
    } else {
        hideTimer_.stop();
    }
}

void PlayerView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && fullScreenCopy_) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerView::toggleFullScreen()
{
    if (fullScreenCopy_) {
        close();
        return;
    }
    if (fullScreen_ || !player_) return;
    auto* copy = new PlayerView();
    // Makes the copy's own full-screen button and Escape close it, and keeps its destructor from
    // pausing the shared player.
    copy->fullScreenCopy_ = true;
    // The copy has no parent to delete it, so closing it must free it.
    copy->setAttribute(Qt::WA_DeleteOnClose);
    copy->setWindowFlag(Qt::FramelessWindowHint);
    // Both views are now connected to one player, so play, pause or seek in either acts on the
    // same playback and no position has to be carried across.
    copy->setPlayer(player_);
    fullScreen_ = copy;
    copy->showFullScreen();
    copy->setFocus();
}

} // namespace vesk
