/*
 * Assembles the editor window's content from a header with panel and export buttons, a video
 * preview and the trim controls, all working on one shared model. Model signals go through a
 * coalescer to refresh(), which sets what is enabled, visible and checked; clicks go back to the
 * model. Each panel has a slot holding its button and, while open, its popover, and setShowing()
 * opens and closes them. The first show prepares the model, and disappear() closes the panels,
 * detaches the player and closes the model, in that order.
 */
#include "videoeditor/views/VideoEditorView.h"

#include "recording/views/PlayerView.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/Popover.h"
#include "ui/PullDownButton.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingCanvasControls.h"
#include "videoeditor/views/RecordingPointerControls.h"
#include "videoeditor/views/RecordingZoomControls.h"
#include "videoeditor/views/VideoEditorStyle.h"
#include "videoeditor/views/VideoTrimControls.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

namespace {

constexpr int previewCornerRadius = 10;

// A child widget does not paint its Window colour by default, so auto fill is switched on along
// with the colour.
void fill(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

VideoEditorView::VideoEditorView(CaptureItem item, std::shared_ptr<VideoEditorModel> model, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , model_(std::move(model))
    , coalescer_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("videoEditor"));
    setMinimumSize(800, 650);
    // The view takes the keyboard first, so that no time field is being edited when the window opens.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(Divider::make(Qt::Horizontal, this));
    layout->addWidget(buildPreview(), 1);
    layout->addWidget(Divider::make(Qt::Horizontal, this));
    trim_ = new VideoTrimControls(*model_, [this] { openZoom(); }, this);
    trim_->setObjectName(QStringLiteral("trimControls"));
    layout->addWidget(trim_);

    // The signals whose values refresh() depends on, directly or through what the model derives
    // from them. A new condition in refresh() needs its signal here, or the view keeps its old
    // state. All entries must share one signature for the list to compile.
    const auto watched = {&VideoEditorModel::rangeChanged,          &VideoEditorModel::exportingChanged,
                          &VideoEditorModel::preparingCanvasChanged, &VideoEditorModel::canvasPreviewFailedChanged,
                          &VideoEditorModel::projectReadFailedChanged, &VideoEditorModel::gifOptionsChanged,
                          &VideoEditorModel::canvasMessageChanged,   &VideoEditorModel::pointerOptionsChanged,
                          &VideoEditorModel::loadingChanged};
    for (auto signal : watched) coalescer_->watch(model_.get(), signal);
    // Both calls use widgets made by buildHeader() and buildPreview(), including the panel buttons
    // in their slots, so they must stay after the layout is filled.
    refreshColours();
    refresh();
}

VideoEditorView::~VideoEditorView()
{
    // Open panels go while this view is whole: closing one would otherwise reach a half-destroyed view.
    for (PanelSlot& slot : panels_) {
        if (!slot.popover) continue;
        // Cuts the connection to the closed handler first, so deleting the popover cannot run code
        // that touches panels_ during destruction.
        slot.popover->disconnect(this);
        delete slot.popover.data();
    }
    // The model is shared and may outlive this view, so the player widget lets go of its player
    // before it is destroyed.
    player_->detach();
}

QString VideoEditorView::subtitle(int width, int height)
{
    // Plain digits: a pixel size reads without grouping separators.
    return tr("Screen recording · %1 × %2 px").arg(QString::number(width), QString::number(height));
}

QWidget* VideoEditorView::buildHeader()
{
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    header_->setAutoFillBackground(true);
    header_->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(12);

    symbol_ = new QLabel(header_);
    symbol_->setObjectName(QStringLiteral("symbol"));
    VideoEditorStyle::secondaryText(symbol_);
    Symbols::apply(symbol_, QStringLiteral("video"), 18);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(3);
    title_ = new PlainLabel(item_.title, header_);
    title_->setObjectName(QStringLiteral("title"));
    title_->setFont(VideoEditorStyle::font(13, QFont::DemiBold));
    // With the Ignored policy a long title does not widen the window; the label takes whatever
    // room the stretch in this row leaves.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(title_);
    subtitle_ = new QLabel(subtitle(item_.width, item_.height), header_);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(VideoEditorStyle::font(10));
    VideoEditorStyle::secondaryText(subtitle_);
    names->addWidget(subtitle_);
    row->addLayout(names, 1);

    row->addWidget(makePanelButton(Panel::zoom, tr("Zoom"), QStringLiteral("plus.magnifyingglass"),
                               tr("Add automatic or manual zooms and edit their focus points")));
    row->addWidget(makePanelButton(Panel::pointer, tr("Cursor"), QStringLiteral("cursorarrow"),
                               tr("Change the recorded cursor and click effects")));
    row->addWidget(makePanelButton(Panel::canvas, tr("Canvas"), QStringLiteral("rectangle.inset.filled"),
                               tr("Frame your recording with a background and choose its shape")));

    gifMenu_ = new PullDownButton(tr("GIF"), header_);
    gifMenu_->setObjectName(QStringLiteral("gifMenu"));
    Symbols::apply(gifMenu_, QStringLiteral("photo.on.rectangle"), 14);
    gifMenu_->setToolTip(tr("Export the selection as a looping GIF, up to 30 seconds"));
    gifMenu_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    gifMenu_->setIndicatorShown(false);
    VeskButtonStyle::apply(gifMenu_, VeskButtonStyle::Kind::secondary);
    buildGifMenu();
    row->addWidget(gifMenu_);

    export_ = new QPushButton(tr("Export MP4…"), header_);
    export_->setObjectName(QStringLiteral("exportMP4"));
    Symbols::apply(export_, QStringLiteral("square.and.arrow.up"), 14);
    VeskButtonStyle::apply(export_, VeskButtonStyle::Kind::primary);
    // Keeps the Return key from pressing this button when the view sits inside a dialog.
    export_->setAutoDefault(false);
    connect(export_, &QPushButton::clicked, this, [this] { model_->chooseExport(RecordingExport::Format::mp4()); });
    row->addWidget(export_);
    return header_;
}

QPushButton* VideoEditorView::makePanelButton(Panel panel, const QString& title, const QString& symbol, const QString& help)
{
    auto* button = new QPushButton(title, header_);
    // Picked by index(panel), so the names must stay in the order of the indexes that it gives:
    // zoom, pointer, canvas.
    static const char* const names[] = {"zoomButton", "cursorButton", "canvasButton"};
    button->setObjectName(QLatin1String(names[index(panel)]));
    Symbols::apply(button, symbol, 14);
    button->setToolTip(help);
    button->setAutoDefault(false);
    VeskButtonStyle::apply(button, VeskButtonStyle::Kind::secondary);
    // The state is read at the time of the click, so the same button opens its panel and closes it
    // again.
    connect(button, &QPushButton::clicked, this, [this, panel] { setShowing(panel, !showing(panel)); });
    panels_[index(panel)].button = button;
    return button;
}

void VideoEditorView::buildGifMenu()
{
    QMenu* menu = gifMenu_->pullDownMenu();
    // Adds one section to the menu: a caption, then an exclusive group of checkable choices, each
    // carrying its number as data. `label` must contain %1 for that number, and `change` writes
    // the chosen number into one field of the options. The returned group lets refresh() move the
    // check mark.
    auto picker = [this, menu](const QString& section, const QString& title, const auto& values, const QString& label,
                               auto change) {
        QAction* header = menu->addAction(section);
        // A disabled action serves as the section's caption and cannot be chosen.
        header->setEnabled(false);
        auto* group = new QActionGroup(menu);
        group->setObjectName(title);
        group->setExclusive(true);
        for (const std::int64_t value : values) {
            QAction* choice = menu->addAction(label.arg(QString::number(value)));
            choice->setCheckable(true);
            choice->setData(QVariant::fromValue<qint64>(value));
            group->addAction(choice);
        }
        connect(group, &QActionGroup::triggered, this, [this, change](QAction* choice) {
            // Starts from the model's current options and changes a single field, so choosing a
            // frame rate keeps the chosen size, and the other way round.
            RecordingGIFOptions options = model_->gifOptions();
            change(options, choice->data().toLongLong());
            model_->setGifOptions(options);
        });
        return group;
    };
    gifSizes_ = picker(tr("Longest edge"), tr("GIF size"), RecordingGIFOptions::sizes, tr("%1 px"),
                       [](RecordingGIFOptions& options, std::int64_t value) { options.edge = value; });
    gifRates_ = picker(tr("Frame rate"), tr("GIF frame rate"), RecordingGIFOptions::rates, tr("%1 fps"),
                       [](RecordingGIFOptions& options, std::int64_t value) { options.fps = value; });
    menu->addSeparator();
    exportGif_ = menu->addAction(tr("Export GIF…"));
    // The options as they are at the moment of the click.
    connect(exportGif_, &QAction::triggered, this,
            [this] { model_->chooseExport(RecordingExport::Format::gifWith(model_->gifOptions())); });
}

QWidget* VideoEditorView::buildPreview()
{
    preview_ = new QWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));
    auto* layout = new QVBoxLayout(preview_);
    layout->setContentsMargins(20, 20, 20, 20);
    player_ = new PlayerView(preview_);
    player_->setObjectName(QStringLiteral("player"));
    player_->setMinimumHeight(220);
    // Lets eventFilter() see the player's resizes, which need a new rounded mask.
    player_->installEventFilter(this);
    player_->setPlayer(model_->player()->mediaPlayer());
    layout->addWidget(player_);
    return preview_;
}

QWidget* VideoEditorView::panelContent(Panel panel, QWidget* parent)
{
    switch (panel) {
    case Panel::zoom: return new RecordingZoomControls(*model_, parent);
    case Panel::pointer: return new RecordingPointerControls(*model_, parent);
    case Panel::canvas: return new RecordingCanvasControls(*model_, parent);
    }
    // Reached only for a value outside the enumeration. A new panel needs a case above, because
    // setShowing() puts the result straight into a layout.
    return nullptr;
}

// Opens or closes one panel. The slot's popover pointer is the record of whether it is open, so a
// request that matches the present state does nothing.
void VideoEditorView::setShowing(Panel panel, bool shown)
{
    PanelSlot& slot = panels_[index(panel)];
    if (shown == (slot.popover != nullptr)) return;
    if (!shown) {
        // The slot is not cleared here; the handler connected to `closed` below does that,
        // whichever way the popover closes.
        slot.popover->close();
        return;
    }
    // Each opening builds the panel afresh, as a newly presented panel starts from the model.
    auto* popover = new Popover(this);
    // Scheme and palette are set before the content is built, so the panel's controls are created
    // inside a popover that already has this view's look.
    Theme::setScheme(popover, Theme::schemeOf(this));
    popover->setPalette(palette());
    auto* content = new QVBoxLayout(popover);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(panelContent(panel, popover));
    // Brings the panel's key presses to eventFilter(), where the window's key equivalents get
    // their turn.
    popover->installEventFilter(this);
    connect(popover, &Popover::closed, this, [this, panel, popover] {
        PanelSlot& closing = panels_[index(panel)];
        // Clears the slot only if it still holds this popover, so a late signal from an old one
        // cannot drop a newer panel.
        if (closing.popover == popover) closing.popover = nullptr;
        // The popover is the sender of the signal being handled, so its deletion waits for the
        // event loop.
        popover->deleteLater();
    });
    // Stored before showing, so a popover that closes during showBelow() is still found and
    // cleared by the handler.
    slot.popover = popover;
    popover->showBelow(slot.button);
}

void VideoEditorView::openZoom()
{
    // Always asks for open and never toggles, so choosing a zoom chip while the panel is up leaves
    // it in place.
    setShowing(Panel::zoom, true);
}

void VideoEditorView::disappear()
{
    // Panels go first because their controls work directly on the model, which is closed last,
    // after the player has been detached from the preview.
    for (const Panel panel : {Panel::zoom, Panel::pointer, Panel::canvas}) setShowing(panel, false);
    player_->detach();
    model_->close();
}

void VideoEditorView::refreshNow()
{
    coalescer_->flush();
    if (!coalescer_->pending()) refresh();
    // The trim controls are refreshed separately, since refresh() does not touch them.
    trim_->refreshNow();
}

void VideoEditorView::refresh()
{
    VideoEditorModel& model = *model_;
    // Disabling the header disables every button in it, so the panel buttons need a loaded range
    // and no running export. The GIF and MP4 buttons must also pass the model's exportable() check
    // below.
    header_->setEnabled(model.range() && !model.exporting());
    preview_->setEnabled(!model.exporting());
    panels_[index(Panel::pointer)].button->setVisible(model.hasEditableCursor());
    const bool exportable = model.exportable();
    gifMenu_->setEnabled(exportable);
    export_->setEnabled(exportable);
    // setChecked() does not emit `triggered`, so this cannot write the options back to the model.
    // Each choice is compared on its own, so an option that matches no listed value leaves the
    // group with nothing checked.
    for (QAction* choice : gifSizes_->actions()) choice->setChecked(choice->data().toLongLong() == model.gifOptions().edge);
    for (QAction* choice : gifRates_->actions()) choice->setChecked(choice->data().toLongLong() == model.gifOptions().fps);
}

void VideoEditorView::refreshColours()
{
    fill(preview_, Theme::canvas(Theme::schemeOf(this)));
}

void VideoEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for example after being hidden; the model is prepared only
    // on the first.
    if (appeared_) return;
    appeared_ = true;
    model_->prepare();
}

// A palette change can arrive while the constructor is still at work, before the preview is made,
// hence the check on preview_. The fill changes the preview's palette and not this widget's, so it
// does not lead back here.
void VideoEditorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window's appearance arrives with its palette.
    if (event->type() == QEvent::PaletteChange && preview_) refreshColours();
}

bool VideoEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == player_ && event->type() == QEvent::Resize) roundPlayer();
    // Keys that the panel's controls left untaken reach it last.
    if (event->type() == QEvent::KeyPress && keyEquivalents_ && qobject_cast<Popover*>(watched)) {
        // The cast is covered by the qobject_cast in the condition. The handler gets the key and
        // the control that has the focus in the panel, and returning true stops the event there;
        // otherwise it takes its normal course.
        auto* panel = static_cast<Popover*>(watched);
        if (keyEquivalents_(*static_cast<QKeyEvent*>(event), panel->focusWidget())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Clips the player to a rounded rectangle. The mask is in the player's own coordinates and does
// not follow its size, so it is rebuilt on every resize; an old one would cut off a player that
// has grown.
void VideoEditorView::roundPlayer()
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(player_->rect()), previewCornerRadius, previewCornerRadius);
    player_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace vesk
