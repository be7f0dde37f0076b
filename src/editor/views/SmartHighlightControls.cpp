/*
 * Builds the row that switches text snapping on and off and reports how text detection is going.
 * Signals from the document and its highlighter pass through the coalescer into refresh, which
 * first decides whether detection has to be restarted and then redraws the row from the model's
 * state. The decision compares analysisKey with startedKey_, so whatever should cause a new
 * detection has to be part of the key. Detection starts only while the row is visible, and hiding
 * the row cancels it and forgets the key.
 */
#include "editor/views/SmartHighlightControls.h"

#include "editor/document/EditorDocument.h"
#include "editor/tools/SmartHighlightModel.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vesk {

namespace {

const QString boxHelp = QStringLiteral("Click a word or drag across up to 256 lines in one text column.");

QFont rowFont(QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(weight);
    return font;
}

} // namespace

// findingLabel_ is created as a child of finding_, so finding_ has to stay declared ahead of it in
// the class.
SmartHighlightControls::SmartHighlightControls(EditorDocument& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , toggle_(new QPushButton(QStringLiteral("Snap to text"), this))
    , status_(new QLabel(this))
    , finding_(new QWidget(this))
    , findingLabel_(new QLabel(QStringLiteral("Finding text…"), finding_))
    , retry_(new QPushButton(QStringLiteral("Retry detection"), this))
    , coalescer_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setFont(rowFont(QFont::Normal));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    toggle_->setFont(rowFont(QFont::Medium));
    // Focus comes by the Tab key only, so a click on the toggle leaves the keyboard focus where it
    // was.
    toggle_->setFocusPolicy(Qt::TabFocus);
    toggle_->setFixedHeight(28);
    toggle_->setContentsMargins(9, 0, 9, 0);
    Symbols::apply(toggle_, QStringLiteral("text.viewfinder"), 13);
    MarkupButtonStyle::apply(toggle_, doc.smartHighlightEnabled());
    toggle_->setToolTip(QStringLiteral("Click a word or drag across text lines. Hold Alt for a freehand rectangle. "
                                       "Text detection stays on your computer."));
    toggle_->setAccessibleName(QStringLiteral("Snap highlights to text"));
    connect(toggle_, &QPushButton::clicked, this, [this] { doc_.setSmartHighlightEnabled(!doc_.smartHighlightEnabled()); });
    row->addWidget(toggle_);

    auto* findingRow = new QHBoxLayout(finding_);
    findingRow->setContentsMargins(0, 0, 0, 0);
    findingRow->setSpacing(6);
    auto* spinner = new QProgressBar(finding_);
    // An empty range turns the progress bar into a busy indicator, since no share of the work is
    // known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(14, 14);
    findingRow->addWidget(spinner);
    findingRow->addWidget(findingLabel_);
    finding_->setToolTip(QStringLiteral("You can draw rectangles while Vesk finds text."));
    finding_->setAccessibleName(QStringLiteral("Finding text. Freehand highlighting is available."));
    row->addWidget(finding_);

    row->addWidget(status_);
    retry_->setFlat(true);
    retry_->setFocusPolicy(Qt::TabFocus);
    Symbols::apply(retry_, QStringLiteral("arrow.clockwise"), 12);
    retry_->setToolTip(QStringLiteral("Text detection did not finish. You can still draw rectangles."));
    connect(retry_, &QPushButton::clicked, this, [this] {
        // The counter is part of the analysis key, so raising it is what makes the following
        // refresh see a difference and start again, even though nothing in the document changed.
        ++retryGeneration_;
        refresh();
    });
    row->addWidget(retry_);

    // Every published change of the document (snapping, the source revision, pixel work) comes with `changed`.
    coalescer_->watch(&doc, &EditorDocument::changed);
    coalescer_->watch(&doc.smartHighlighter(), &SmartHighlightModel::stateChanged);
    coalescer_->watch(&doc.smartHighlighter(), &SmartHighlightModel::mapChanged);
    // The row is not visible yet, so this call only fills in the texts; the first detection starts
    // from showEvent.
    refresh();
}

QString SmartHighlightControls::analysisKey() const
{
    const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("%1-%2-%3-%4")
        .arg(doc_.highlightSourceRevision())
        .arg(word(doc_.smartHighlightEnabled()), word(doc_.processingPixels()))
        .arg(retryGeneration_);
}

QString SmartHighlightControls::statusText() const
{
    // isVisibleTo asks whether the part would show if this row did, so the answer holds even while
    // the row itself is hidden.
    if (finding_->isVisibleTo(this)) return findingLabel_->text();
    if (retry_->isVisibleTo(this)) return retry_->text();
    return status_->text();
}

void SmartHighlightControls::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void SmartHighlightControls::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // No key means nothing was started, so there is nothing to cancel. Clearing the key below
    // makes the next show start afresh, because a real key contains dashes and cannot equal an
    // empty one.
    if (startedKey_.isNull()) return;
    startedKey_ = QString();
    doc_.smartHighlighter().cancel();
}

void SmartHighlightControls::restartAnalysis()
{
    SmartHighlightModel& model = doc_.smartHighlighter();
    // A new key stops what the previous one started.
    if (!startedKey_.isNull()) model.cancel();
    // The key is recorded even when snapping is off. Otherwise it would differ at every refresh
    // and this method would run each time.
    startedKey_ = analysisKey();
    if (!doc_.smartHighlightEnabled()) return;
    // The argument stays true after the first retry, also for restarts that a new revision causes,
    // because the counter is not set back.
    doc_.prepareSmartHighlight(retryGeneration_ > 0);
}

void SmartHighlightControls::refresh()
{
    // This comes before the state is read, so the row below shows the state after a restart rather
    // than the cancelled one.
    if (isVisible() && analysisKey() != startedKey_) restartAnalysis();

    const bool enabled = doc_.smartHighlightEnabled();
    MarkupButtonStyle::of(toggle_)->setSelected(enabled);
    const SmartHighlightModel& model = doc_.smartHighlighter();
    const SmartHighlightModel::State state = model.state();
    // With snapping on, idle counts as finding, which covers the moment before the model reports
    // that it is analyzing.
    const bool finding = enabled && (state == SmartHighlightModel::State::idle || state == SmartHighlightModel::State::analyzing);
    const bool failed = enabled && state == SmartHighlightModel::State::failed;
    finding_->setVisible(finding);
    retry_->setVisible(failed);
    status_->setVisible(!finding && !failed);
    if (!enabled) {
        status_->setText(QStringLiteral("Freehand"));
        status_->setToolTip(QString());
    } else if (state == SmartHighlightModel::State::ready) {
        const std::optional<HighlightMap>& map = model.map();
        // A missing map and a map without lines read the same to the user. A limited map that has
        // lines gives "Some text ready".
        const bool empty = !map || map->lines.isEmpty();
        status_->setText(empty ? QStringLiteral("No text found") : map->limited ? QStringLiteral("Some text ready") : QStringLiteral("Text ready"));
        status_->setToolTip(empty ? QStringLiteral("Drag to draw a freehand rectangle.") : boxHelp);
    }
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, Theme::withAlpha(palette().color(QPalette::WindowText), 0.6));
    status_->setPalette(secondary);
    findingLabel_->setPalette(secondary);
}

} // namespace vesk
