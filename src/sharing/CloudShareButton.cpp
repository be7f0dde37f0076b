/*
 * Starts an upload from a button press and mirrors its progress in a popover. The button keeps no
 * upload state of its own: each handler and each redraw looks the item's id up in the model, so a
 * finished or replaced upload is never reached through an old reference. A press ends in the cloud
 * window, in the popover of a running upload, or in a new upload from the rendered image or the
 * library file. The model's change signals then drive the redraw of the popover.
 */
#include "sharing/CloudShareButton.h"

#include "library/CancellableTask.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "sharing/CloudModel.h"
#include "ui/PlainText.h"
#include "ui/Popover.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {
namespace {

// Makes the wrapping labels of the popover. Plain text format keeps markup in a message from being
// interpreted.
QLabel* shareText(QWidget* parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QPushButton* shareAction(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    VeskButtonStyle::apply(button, VeskButtonStyle::Kind::secondary);
    return button;
}

} // namespace

CloudShareButton::CloudShareButton(CloudModel& cloud, CaptureItem item, QString library, Rendered rendered, QWidget* parent)
    : QToolButton(parent)
    , showCloud([&cloud] {
        // The model's handler is looked up at the time of the call, so it may be set after this
        // button is built.
        if (cloud.onShowCloud) cloud.onShowCloud();
    })
    , cloud_(cloud)
    , item_(std::move(item))
    , library_(std::move(library))
    , rendered_(std::move(rendered))
    , popover_(new Popover(this))
{
    Symbols::apply(this, QStringLiteral("icloud.and.arrow.up"));
    setToolTip(QStringLiteral("Upload & copy link"));
    setAccessibleName(QStringLiteral("Upload & copy link"));
    connect(this, &QToolButton::clicked, this, &CloudShareButton::press);

    popover_->setFixedWidth(290);
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    QLabel* title = shareText(popover_, 13, QFont::DemiBold);
    title->setText(QStringLiteral("Vesk Cloud"));
    column->addWidget(title);
    stateMessage_ = shareText(popover_, 12);
    column->addWidget(stateMessage_);
    progress_ = new QProgressBar(popover_);
    // A progress bar takes whole numbers, so the fraction is shown in thousandths; updatePopover
    // scales by the same 1000.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    column->addWidget(progress_);
    cancel_ = shareAction(QStringLiteral("Cancel upload"), popover_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The task is found by id at the click, since the upload may have ended since the popover
        // was drawn.
        const auto task = cloud_.tasks.find(item_.id);
        if (task != cloud_.tasks.end()) task->second->cancel();
    });
    column->addWidget(cancel_, 0, Qt::AlignLeft);
    linkRow_ = new QWidget(popover_);
    auto* links = new QHBoxLayout(linkRow_);
    links->setContentsMargins(0, 0, 0, 0);
    QPushButton* copy = shareAction(QStringLiteral("Copy link"), linkRow_);
    connect(copy, &QPushButton::clicked, this, [this] {
        const auto state = cloud_.uploads().find(item_.id);
        // Both the entry and its link are checked again here, as the link is optional and the
        // entry may be gone.
        if (state != cloud_.uploads().end() && state->second.link) cloud_.copy(*state->second.link);
    });
    links->addWidget(copy);
    QPushButton* openLink = shareAction(QStringLiteral("Open"), linkRow_);
    connect(openLink, &QPushButton::clicked, this, [this] {
        const auto state = cloud_.uploads().find(item_.id);
        if (state != cloud_.uploads().end() && state->second.link) Platform::desktop().openUrl(*state->second.link);
    });
    links->addWidget(openLink);
    links->addStretch(1);
    column->addWidget(linkRow_);
    modelMessage_ = shareText(popover_, 12);
    column->addWidget(modelMessage_);
    QPushButton* manage = shareAction(QStringLiteral("Manage shared captures"), popover_);
    connect(manage, &QPushButton::clicked, this, [this] {
        if (showCloud) showCloud();
        popover_->close();
    });
    column->addWidget(manage, 0, Qt::AlignLeft);

    connect(&cloud_, &CloudModel::uploadsChanged, this, &CloudShareButton::updatePopover);
    // The model's general message is shown while this item has no upload state, so its changes
    // need a redraw too.
    connect(&cloud_, &CloudModel::messageChanged, this, &CloudShareButton::updatePopover);
    updatePopover();
    // An explicit hide keeps the button hidden when its parent is shown later.
    if (!cloud_.api()) QToolButton::setVisible(false);
}

void CloudShareButton::setVisible(bool visible)
{
    // Without an API a request to show becomes a hide, so code that shows the button need not
    // check for sharing itself.
    QToolButton::setVisible(visible && cloud_.api());
}

bool CloudShareButton::showing() const
{
    return popover_->isVisible();
}

// Chooses what a click does. The order matters: connection first, then a running upload, and only
// then is an image rendered or a file sent.
void CloudShareButton::press()
{
    if (!cloud_.connected()) {
        if (showCloud) showCloud();
        return;
    }
    const auto state = cloud_.uploads().find(item_.id);
    // A second click during an upload brings the popover back instead of starting another upload
    // of the same item.
    if (state != cloud_.uploads().end() && state->second.busy) {
        open();
        return;
    }
    if (!rendered_) {
        open();
        cloud_.share(item_, QUrl::fromLocalFile(QDir(library_).filePath(item_.filename)));
        return;
    }
    const std::optional<QImage> image = rendered_();
    // A missing image and a null one are treated alike: nothing is uploaded. Rendering comes
    // before open(), so a failed render never opens the popover.
    if (!image || image->isNull()) {
        popover_->close();
        return;
    }
    open();
    cloud_.share(*image, item_);
}

void CloudShareButton::open()
{
    updatePopover();
    // The texts and visible parts are set before showing, so the popover opens with its current
    // content. One that is already open is left where it is.
    if (!popover_->isVisible()) popover_->showBelow(this);
}

void CloudShareButton::updatePopover()
{
    const auto found = cloud_.uploads().find(item_.id);
    const bool hasState = found != cloud_.uploads().end();
    // An item that was never uploaded gets a default state, so the lines below can set each widget
    // without a second check.
    const CloudUploadState state = hasState ? found->second : CloudUploadState{};
    stateMessage_->setVisible(hasState);
    stateMessage_->setText(PlainText::shown(state.message));
    progress_->setVisible(hasState && state.busy);
    // The fraction is clamped before scaling: 0.42 gives 420, and 1.2 gives 1000.
    progress_->setValue(int(std::clamp(state.fraction, 0.0, 1.0) * 1000));
    cancel_->setVisible(hasState && state.busy);
    linkRow_->setVisible(hasState && state.link.has_value());
    // The item's own message and the model's message take turns; only one of the two labels is
    // visible at a time.
    modelMessage_->setVisible(!hasState);
    modelMessage_->setText(PlainText::shown(cloud_.message()));
    // Showing or hiding parts changes the height needed, so an open popover is resized.
    if (popover_->isVisible()) popover_->adjustSize();
}

} // namespace vesk
