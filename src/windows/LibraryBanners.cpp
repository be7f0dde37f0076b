/*
 * Builds the four banners once and afterwards only shows or hides them. Each watched model signal
 * leads to refresh, which rereads all the flags, so no banner keeps state of its own. The buttons
 * ask the shared capture controller or recorder to act and leave the banners alone; those follow
 * when the model reports a change.
 */
#include "windows/LibraryBanners.h"

#include "capture/CaptureController.h"
#include "library/AppModel.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"
#include "windows/RecordingBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

// The initialiser list calls the make functions, and two of them also store a child in shield_ or
// frozenStatus_. This works because the header declares those two pointers before the banners:
// members are initialised in declaration order, so a later declaration would reset the stored
// pointer to null.
LibraryBanners::LibraryBanners(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , permission_(makePermissionBanner())
    , recording_(new RecordingBanner(model, this))
    , preparing_(makePreparingBanner())
    , frozen_(makeFrozenBanner())
{
    setObjectName(QStringLiteral("banners"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order of this list is the order on screen, and shown() repeats it, so the two lists must
    // change together. The cast gives the braced list a single element type.
    for (QWidget* banner : {permission_, static_cast<QWidget*>(recording_), preparing_, frozen_}) {
        column->addWidget(banner);
    }
    // The signals can share one loop because their member pointers have the same type; a signal
    // with another signature needs its own connect.
    for (const auto signal : {&AppModel::screenAccessChanged, &AppModel::recordingChanged,
                              &AppModel::preparingRecordingChanged, &AppModel::frozenCaptureActiveChanged,
                              &AppModel::frozenCaptureStatusChanged}) {
        connect(&model_, signal, this, &LibraryBanners::refresh);
    }
    refresh();
}

QWidget* LibraryBanners::makePermissionBanner()
{
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("permissionBanner"));
    // A plain child QWidget does not paint its palette's Window colour unless this is on; without
    // it the 6 % mint tint would not show.
    banner->setAutoFillBackground(true);
    QPalette tint = banner->palette();
    tint.setColor(QPalette::Window, Theme::withAlpha(Theme::mint(), 0.06));
    banner->setPalette(tint);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    shield_ = new QLabel(banner);
    shield_->setProperty("vesk.symbol", QStringLiteral("lock.shield"));
    // Needs shield_ to be set already, since paintShield dereferences it. This first call runs
    // while the constructor is still initialising its members.
    paintShield();
    row->addWidget(shield_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = TextLabel::make(tr("Give Vesk permission to capture your screen"), 13, QFont::Medium, banner);
    auto* detail = TextLabel::make(tr("Linux requires this once. Editing imported images works immediately."), 11,
                              QFont::Normal, banner);
    detail->setForegroundRole(QPalette::PlaceholderText);
    // The sentences take the row's free width and wrap only where the window is too narrow for them, so the
    // button beside them stays in view.
    for (QLabel* text : {title, detail}) {
        text->setWordWrap(true);
        texts->addWidget(text);
    }
    // The stretch of 1 gives the texts the free width, while the shield and the button take what
    // their size hints ask for.
    row->addLayout(texts, 1);
    // X11 has no settings page that grants screen access, so there is no "Settings" button to open one:
    // the status sentence of the check says what to do instead.
    auto* enable = new QPushButton(tr("Enable capture"), banner);
    enable->setObjectName(QStringLiteral("enableCapture"));
    connect(enable, &QPushButton::clicked, this, [] { CaptureController::shared().permission(); });
    row->addWidget(enable);
    return banner;
}

QWidget* LibraryBanners::makePreparingBanner()
{
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("preparingBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(RecordingBanner::busyIndicator(banner));
    row->addWidget(TextLabel::make(tr("Preparing recording…"), 12, QFont::Normal, banner));
    row->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), banner);
    cancel->setObjectName(QStringLiteral("cancelPreparation"));
    connect(cancel, &QPushButton::clicked, this, [] { Recorder::shared().cancelPreparation(); });
    row->addWidget(cancel);
    return banner;
}

QWidget* LibraryBanners::makeFrozenBanner()
{
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("frozenBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    row->addWidget(RecordingBanner::busyIndicator(banner));
    frozenStatus_ = new PlainLabel({}, banner);
    frozenStatus_->setObjectName(QStringLiteral("frozenStatus"));
    // A long status may take two lines at most, which bounds how far the banner can grow.
    frozenStatus_->setMaximumLineCount(2);
    QFont font = frozenStatus_->font();
    font.setPixelSize(12);
    frozenStatus_->setFont(font);
    row->addWidget(frozenStatus_, 1);
    auto* cancel = new QPushButton(tr("Cancel"), banner);
    cancel->setObjectName(QStringLiteral("cancelFrozenCapture"));
    VeskButtonStyle::apply(cancel, VeskButtonStyle::Kind::secondary);
    // Cancelling the freeze also closes its area selector with no rectangle, so nothing is captured.
    connect(cancel, &QPushButton::clicked, this, [] { CaptureController::shared().cancelFrozenCapture(); });
    row->addWidget(cancel);
    return banner;
}

void LibraryBanners::paintShield()
{
    // The accent colour is baked into the pixmap, so a change of look does not recolour it;
    // changeEvent calls this again for that.
    shield_->setPixmap(Symbols::pixmap(QStringLiteral("lock.shield"), 20, Theme::accent(Theme::schemeOf(this)),
                                       devicePixelRatioF()));
}

void LibraryBanners::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintShield();
}

QList<QWidget*> LibraryBanners::shown() const
{
    QList<QWidget*> result;
    for (QWidget* banner : {permission_, static_cast<QWidget*>(recording_), preparing_, frozen_}) {
        // isHidden asks about the banner's own flag. isVisible would also be false while a parent
        // window is not on screen, and the list would then come out empty.
        if (!banner->isHidden()) result.append(banner);
    }
    return result;
}

// Takes everything from the model and nothing from the signal that triggered it, so it can be
// called at any time and repeatedly. The permission banner is the one with an inverted flag: it
// shows while access is missing.
void LibraryBanners::refresh()
{
    permission_->setVisible(!model_.screenAccess());
    recording_->setVisible(model_.recording());
    preparing_->setVisible(model_.preparingRecording());
    frozenStatus_->setText(model_.frozenCaptureStatus());
    frozen_->setVisible(model_.frozenCaptureActive());
}

} // namespace vesk
