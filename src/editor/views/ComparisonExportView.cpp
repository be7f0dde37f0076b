/*
 * Builds a dialog that previews two frames, takes the output size and time per frame, and runs the
 * GIF export as a coroutine. The model owns the options, frames, progress and error: the controls
 * write options to it, and its changed signal leads to refresh(), which sets the widgets from it
 * again. Preparation starts at the first show, and hiding the dialog cancels an export. The dialog
 * itself keeps only the playback state and two flags, one for having started preparation and one
 * for a running export.
 */
#include "editor/views/ComparisonExportView.h"

#include "editor/tools/ComparisonExportModel.h"
#include "editor/views/ComparisonFrameView.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "ui/PlainText.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vesk {

namespace {

// The slider's positions are quarters of a second, 0.25...3.0.
constexpr double delayStep = 0.25;

// Sizes the font relative to the label's own, so the sheet's text scales with the application
// font.
QLabel* sheetText(const QString& text, double fontScale, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * fontScale);
    label->setFont(font);
    return label;
}

// The empty range 0 to 0 makes Qt draw a busy indicator instead of a percentage.
QProgressBar* spinner(int width, QWidget* parent)
{
    auto* busy = new QProgressBar(parent);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(width);
    return busy;
}

} // namespace

// Members are initialised in the order the header declares them, so controls_ must stay declared
// before size_, delay_ and delayText_, which take it as their parent. That parentage lets one
// setEnabled call on controls_ cover them all.
ComparisonExportView::ComparisonExportView(ComparisonSnapshot snapshot, QString title,
                                           std::function<void(const QString&)> didExport, QWidget* parent)
    : QDialog(parent)
    , model_(new ComparisonExportModel(std::move(snapshot), this))
    , title_(std::move(title))
    , didExport_(std::move(didExport))
    , playTimer_(new QTimer(this))
    , playSwitch_(new Switch(this))
    , preview_(new QStackedWidget(this))
    , preparingSpinner_(spinner(120, this))
    , preparingText_(sheetText(QString(), 1.0, this))
    , beforeView_(new ComparisonFrameView(this))
    , afterView_(new ComparisonFrameView(this))
    , controls_(new QWidget(this))
    , size_(new QComboBox(controls_))
    , delay_(new QSlider(Qt::Horizontal, controls_))
    , delayText_(new QLabel(controls_))
    , sizeLabel_(sheetText(QString(), 0.85, this))
    , error_(new QLabel(this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , exportSpinner_(spinner(40, this))
    , export_(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Before / after GIF"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(740);
    setAutoFillBackground(true);

    // Header.
    auto* symbol = new QLabel(this);
    Symbols::apply(symbol, QStringLiteral("rectangle.on.rectangle"), 22);
    auto* heading = new QLabel(QStringLiteral("Before / after GIF"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.45);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* playLabel = new QLabel(QStringLiteral("Play preview"), this);
    playSwitch_->setObjectName(QStringLiteral("play"));
    playSwitch_->setAccessibleName(QStringLiteral("Play preview"));
    auto* header = new QHBoxLayout;
    header->addWidget(symbol);
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(playLabel);
    header->addWidget(playSwitch_);

    auto* explanation = sheetText(QStringLiteral("Before hides the selected image. After shows it at 100% opacity. Your other annotations "
                                                 "and privacy blocks appear in both frames."),
                                  0.95, this);
    explanation->setWordWrap(true);

    // Preview: waiting, or the frames.
    auto* waiting = new QWidget(preview_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->setSpacing(12);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(preparingSpinner_, 0, Qt::AlignHCenter);
    waitingLayout->addWidget(preparingText_, 0, Qt::AlignHCenter);
    waitingLayout->addStretch(1);
    auto* framesPage = new QWidget(preview_);
    auto* framesLayout = new QHBoxLayout(framesPage);
    framesLayout->setContentsMargins(0, 0, 0, 0);
    framesLayout->setSpacing(16);
    beforeView_->setObjectName(QStringLiteral("before"));
    afterView_->setObjectName(QStringLiteral("after"));
    framesLayout->addWidget(beforeView_, 1);
    framesLayout->addWidget(afterView_, 1);
    // The order of these two calls matters: refreshPreview() selects the waiting page as index 0
    // and the frames as index 1.
    preview_->addWidget(waiting);
    preview_->addWidget(framesPage);
    // A fixed height keeps the dialog from jumping when the page changes.
    preview_->setFixedHeight(225);

    // Controls.
    size_->setObjectName(QStringLiteral("size"));
    size_->setAccessibleName(QStringLiteral("Size"));
    size_->setFixedWidth(300);
    // Each item carries its enum value as data, which both refresh() and the change handler use,
    // so the order of the items is free to change.
    for (const ComparisonSize size : allComparisonSizes) size_->addItem(label(size), int(size));
    delay_->setObjectName(QStringLiteral("delay"));
    delay_->setAccessibleName(QStringLiteral("Time per frame"));
    delay_->setRange(1, 12);
    // Qt's default page step of 10 would cross nearly the whole range of 1 to 12 at once; 1 moves
    // by a quarter of a second.
    delay_->setPageStep(1);
    delay_->setFixedWidth(170);
    delayText_->setObjectName(QStringLiteral("delayText"));
    delayText_->setFixedWidth(45);
    delayText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits of equal width keep the delay text steady while the slider moves; the size is still
    // that of the label's own font.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(delayText_->font().pointSizeF());
    delayText_->setFont(digits);
    auto* sizeCaption = new QLabel(QStringLiteral("Size"), controls_);
    sizeCaption->setBuddy(size_);
    auto* timeStack = new QVBoxLayout;
    timeStack->setSpacing(6);
    timeStack->addWidget(sheetText(QStringLiteral("Time per frame"), 0.85, controls_));
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(delay_);
    timeRow->addWidget(delayText_);
    timeStack->addLayout(timeRow);
    auto* controlsLayout = new QHBoxLayout(controls_);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(24);
    auto* picker = new QHBoxLayout;
    picker->addWidget(sizeCaption);
    picker->addWidget(size_);
    controlsLayout->addLayout(picker);
    controlsLayout->addLayout(timeStack);
    controlsLayout->addStretch(1);

    sizeLabel_->setObjectName(QStringLiteral("sizeLabel"));
    error_->setObjectName(QStringLiteral("error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor::fromRgbF(1.0f, 0.23f, 0.19f));
    error_->setPalette(red);
    QFont callout = error_->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.95);
    error_->setFont(callout);

    // Buttons: Escape is Cancel (the dialog's reject), Return the default Export button.
    cancel_->setObjectName(QStringLiteral("cancel"));
    VeskButtonStyle::apply(cancel_, VeskButtonStyle::Kind::secondary);
    // Push buttons in a dialog are auto-default, so Return would press Cancel once it had focus.
    // Turning this off leaves Return to Export.
    cancel_->setAutoDefault(false);
    export_->setObjectName(QStringLiteral("export"));
    VeskButtonStyle::apply(export_, VeskButtonStyle::Kind::primary);
    export_->setDefault(true);
    exportSpinner_->setObjectName(QStringLiteral("exportSpinner"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(exportSpinner_);
    buttons->addWidget(export_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(18);
    layout->addLayout(header);
    layout->addWidget(explanation);
    layout->addWidget(preview_);
    layout->addWidget(controls_);
    layout->addWidget(sizeLabel_);
    layout->addWidget(error_);
    layout->addLayout(buttons);

    // Signals are connected only after the controls are filled: adding the first size selects it
    // and setRange moves the slider from 0 to 1, and neither should overwrite the model's options.
    connect(model_, &ComparisonExportModel::changed, this, &ComparisonExportView::refresh);
    connect(playSwitch_, &QAbstractButton::clicked, this, &ComparisonExportView::setPlaying);
    // Copies the options, changes one field and hands the whole back, so the delay is kept. When
    // refresh() sets the index already shown, Qt emits nothing, which ends the round trip.
    connect(size_, &QComboBox::currentIndexChanged, this, [this] {
        ComparisonOptions options = model_->options();
        options.size = ComparisonSize(size_->currentData().toInt());
        model_->setOptions(options);
    });
    connect(delay_, &QSlider::valueChanged, this, [this](int position) {
        ComparisonOptions options = model_->options();
        // Position 3, for example, gives 0.75 seconds.
        options.secondsPerFrame = position * delayStep;
        model_->setOptions(options);
    });
    connect(cancel_, &QPushButton::clicked, this, &ComparisonExportView::reject);
    connect(export_, &QPushButton::clicked, this, [this] {
        // The flag is set at the start of runExport(), so a second click is refused even before
        // the model's state has disabled the button.
        if (exportRunning_) return;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. The outcome is handled inside the coroutine.
        runExport();
    });
    // The timer only samples the clock, so a frame change appears up to about 0.1 seconds late;
    // even the shortest slider delay, 0.25 seconds, spans at least two ticks.
    playTimer_->setInterval(100);
    connect(playTimer_, &QTimer::timeout, this, &ComparisonExportView::refreshPreview);
    refresh();
}

ComparisonExportView::~ComparisonExportView() = default;

void ComparisonExportView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, but the frames are prepared for the first show only.
    if (started_) return;
    started_ = true;
    model_->prepare();
}

// Closing through accept() passes here as well as through reject(), so neither an export nor the
// timer goes on behind a hidden dialog.
void ComparisonExportView::hideEvent(QHideEvent* event)
{
    model_->cancelExport();
    playTimer_->stop();
    QDialog::hideEvent(event);
}

void ComparisonExportView::reject()
{
    // Hiding the dialog cancels again through hideEvent(), so cancelExport() has to tolerate a
    // second call.
    model_->cancelExport();
    QDialog::reject();
}

// Restarts the clock on each switch, so playback counts from zero, and redraws at once instead of
// waiting for the first tick. play_ must be set first because refreshPreview() reads it.
void ComparisonExportView::setPlaying(bool play)
{
    play_ = play;
    playStarted_.start();
    if (play_) playTimer_->start();
    else playTimer_->stop();
    refreshPreview();
}

void ComparisonExportView::refresh()
{
    const ComparisonExportModel& model = *model_;
    const bool ready = model.frames().has_value();
    playSwitch_->setEnabled(ready);
    // Only clicked is connected to setPlaying(), and setChecked does not emit it, so a refresh
    // during playback does not restart the clock.
    playSwitch_->setChecked(play_);
    // An export locks the size and delay but not the play switch or Cancel.
    controls_->setEnabled(ready && !model.exporting());
    export_->setEnabled(ready && !model.exporting());
    export_->setText(model.exporting() ? QStringLiteral("Exporting…") : QStringLiteral("Export GIF…"));
    exportSpinner_->setVisible(model.exporting());

    const ComparisonOptions& options = model.options();
    size_->setCurrentIndex(size_->findData(int(options.size)));
    // A value the slider cannot show exactly leaves the slider where it is.
    const double position = options.secondsPerFrame / delayStep;
    // Rounding instead would emit valueChanged and overwrite the model's option. A delay of 0.75
    // gives position 3 and moves the slider; 0.6 gives 2.4 and does not, while the text beside it
    // still comes from the model.
    if (std::isfinite(position) && position == std::round(position)) delay_->setValue(int(position));
    delayText_->setText(model.delayText());
    sizeLabel_->setText(model.sizeLabel());
    sizeLabel_->setVisible(ready);
    error_->setText(PlainText::shown(model.error().value_or(QString())));
    error_->setVisible(model.error().has_value());
    preparingSpinner_->setVisible(model.preparing());
    // With no preparation running, the waiting page shows the second text, whether preparation
    // failed or has not begun.
    preparingText_->setText(model.preparing() ? QStringLiteral("Preparing both frames…") : QStringLiteral("Preview unavailable"));
    refreshPreview();
}

// Runs on each timer tick, from refresh() and from setPlaying(). Without frames it stops at the
// waiting page; otherwise it shows both side by side, or the one due at this moment.
void ComparisonExportView::refreshPreview()
{
    const std::optional<ComparisonFrames>& frames = model_->frames();
    preview_->setCurrentIndex(frames ? 1 : 0);
    if (!frames) return;
    if (!play_) {
        beforeView_->setFrame(QStringLiteral("BEFORE"), frames->before());
        afterView_->setFrame(QStringLiteral("AFTER"), frames->after());
        // Brings back the second view, which playback hides.
        afterView_->setVisible(true);
        return;
    }
    // The frame is worked out from elapsed time, not by counting ticks, so late ticks do not add
    // up to drift and a new delay applies at the next redraw.
    const bool after = ComparisonExportModel::previewShowsAfter(playStarted_.elapsed() / 1000.0, model_->options());
    beforeView_->setFrame(after ? QStringLiteral("AFTER") : QStringLiteral("BEFORE"), after ? frames->after() : frames->before());
    // With its neighbour hidden, the first view takes the full width and shows both frames in
    // turn, its caption changing with the image.
    afterView_->setVisible(false);
}

// Exports and closes the dialog on success. An empty result or a cancellation leaves it as it is
// without a message; other standard exceptions are put in the model's error. Each way out with the
// dialog still alive clears exportRunning_, or Export would refuse every later click.
QCoro::Task<> ComparisonExportView::runExport()
{
    exportRunning_ = true;
    // The dialog may be destroyed while the export is awaited, so after the co_await no member may
    // be touched before this pointer is checked, in the handlers too.
    const QPointer<ComparisonExportView> self(this);
    try {
        QCoro::Task<std::optional<QString>> exporting = model_->exportGIF(title_);
        const std::optional<QString> written = co_await exporting;
        if (!self) co_return;
        exportRunning_ = false;
        if (written) {
            // The file is reported before accept() closes the dialog, and an empty callback is
            // allowed.
            if (didExport_) didExport_(*written);
            accept();
        }
    } catch (const CancellationError&) {
        if (self) exportRunning_ = false;
    } catch (const std::exception& error) {
        if (!self) co_return;
        exportRunning_ = false;
        model_->setError(describe(error));
    }
}

} // namespace vesk
