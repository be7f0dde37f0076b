/*
 * Lays out the status bar and ties it to the document and the zoom state. Clicks write to one of
 * those two objects, and their signals lead back to refresh(), which reads the values anew and
 * updates the widgets. The step and label functions are static and work on the passed numbers
 * alone, so they need no bar. An empty zoom means fitting to the window throughout.
 */
#include "editor/views/EditorStatusBar.h"

#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/EditorViewState.h"
#include "ui/Divider.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

namespace vesk {

namespace {

QFrame* statusDivider(QWidget* parent)
{
    QFrame* line = Divider::make(Qt::Vertical, parent);
    line->setFixedHeight(15);
    return line;
}

QToolButton* borderlessStatusButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // With TabFocus a click leaves the keyboard focus where it was, while the Tab key still
    // reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QFont statusBarFont(QFont font, int size)
{
    font.setPixelSize(size);
    return font;
}

} // namespace

// choosePreset() does not clamp, so the entries themselves must stay between smallestZoom and
// largestZoom; 400 is exactly the upper end. The list is built on the first call and the reference
// stays valid after that.
const QList<int>& EditorStatusBar::zoomPresets()
{
    static const QList<int> presets{25, 50, 75, 100, 150, 200, 400};
    return presets;
}

// One step multiplies by 1.25 and is cut at the end: 1.0 gives 1.25, and 3.5 would give 4.375 but
// returns 4.0. The negated comparison also returns none for NaN, which a plain "at or above" test
// would let through.
std::optional<double> EditorStatusBar::zoomedIn(double actualScale)
{
    if (!(actualScale < largestZoom)) return std::nullopt;
    return std::min(actualScale * zoomStep, largestZoom);
}

// The mirror of zoomedIn(): 1.0 gives 0.8, and 0.06 would give 0.048 but returns 0.05. NaN returns
// none here too.
std::optional<double> EditorStatusBar::zoomedOut(double actualScale)
{
    if (!(actualScale > smallestZoom)) return std::nullopt;
    return std::max(actualScale / zoomStep, smallestZoom);
}

QString EditorStatusBar::zoomLabel(const std::optional<double>& zoom, double actualScale)
{
    // The canvas reports a product of floating-point factors: 1.0 may arrive as 0.9999999999.
    const double percent = actualScale * 100;
    // Converting NaN or infinity to an integer is undefined in C++, so such a scale is shown as 0.
    // A fraction is dropped, not rounded: 0.876 reads as 87.
    const qint64 whole = std::isfinite(percent) ? qint64(std::trunc(percent + 1e-9)) : 0;
    return zoom ? QStringLiteral("%1%").arg(whole) : QStringLiteral("Fit · %1%").arg(whole);
}

EditorStatusBar::EditorStatusBar(EditorDocument& doc, EditorViewState& state, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , state_(state)
{
    setObjectName(QStringLiteral("statusBar"));
    setAutoFillBackground(true);
    setFixedHeight(35);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);

    spinner_ = new QProgressBar(this);
    spinner_->setObjectName(QStringLiteral("busy"));
    // An empty range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a share
    // of work done.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 6);
    row->addWidget(spinner_);
    cancel_ = borderlessStatusButton(this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setText(QStringLiteral("Cancel"));
    connect(cancel_, &QToolButton::clicked, this, [this] { doc_.cancelPixelOperation(); });
    row->addWidget(cancel_);

    info_ = new PlainLabel(QString(), this);
    info_->setObjectName(QStringLiteral("info"));
    info_->setFont(statusBarFont(info_->font(), 11));
    info_->setForegroundRole(QPalette::PlaceholderText);
    info_->setMinimumWidth(0);
    // The Ignored policy keeps a long sentence from widening the bar, and with it the window's
    // minimum width. The label takes whatever room the other items leave.
    info_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(info_, 1);
    // Adds 6 to the layout's own spacing of 10, which makes the gap before Snap 16.
    row->addSpacing(16 - row->spacing());

    snap_ = new QToolButton(this);
    snap_->setObjectName(QStringLiteral("snap"));
    snap_->setCheckable(true);
    snap_->setFocusPolicy(Qt::TabFocus);
    snap_->setText(QStringLiteral("Snap"));
    Symbols::apply(snap_, QStringLiteral("align.vertical.center"));
    snap_->setFont(statusBarFont(snap_->font(), 11));
    snap_->setAccessibleName(QStringLiteral("Snap annotations to alignment guides"));
    snap_->setToolTip(QStringLiteral("Align with image edges, centers and other annotations. G toggles snapping; hold "
                                     "Alt while dragging to move freely. This setting applies to this editor."));
    MarkupButtonStyle::apply(snap_, doc_.snapToGuides());
    // The fixed width does not follow later changes, so it is measured after the text, symbol,
    // font and style are in place. It adds 7 pixels on each side of the hint.
    snap_->setFixedSize(snap_->sizeHint().width() + 2 * 7, 25);
    // clicked comes from the user only, unlike toggled, which setChecked() in refresh() would also
    // emit and so write the value back to the document.
    connect(snap_, &QToolButton::clicked, this, [this](bool on) { doc_.setSnapToGuides(on); });
    row->addWidget(snap_);
    row->addWidget(statusDivider(this));

    zoomOut_ = borderlessStatusButton(this);
    zoomOut_->setObjectName(QStringLiteral("zoomOut"));
    Symbols::apply(zoomOut_, QStringLiteral("minus.magnifyingglass"));
    zoomOut_->setToolTip(QStringLiteral("Zoom out"));
    zoomOut_->setAccessibleName(QStringLiteral("Zoom out"));
    connect(zoomOut_, &QToolButton::clicked, this, &EditorStatusBar::zoomOut);
    row->addWidget(zoomOut_);

    zoomMenu_ = new PullDownButton(QString(), this);
    zoomMenu_->setObjectName(QStringLiteral("zoomMenu"));
    zoomMenu_->setAutoRaise(true);
    zoomMenu_->setFocusPolicy(Qt::TabFocus);
    // Digits of one width, so the figure does not jitter while zooming.
    QFont figures = zoomMenu_->font();
    figures.setFamily(QStringLiteral("DejaVu Sans"));
    figures.setStyleHint(QFont::SansSerif);
    zoomMenu_->setFont(figures);
    zoomMenu_->setMinimumWidth(72);
    zoomMenu_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    QMenu* menu = zoomMenu_->pullDownMenu();
    menu->addAction(QStringLiteral("Fit to window"), this, &EditorStatusBar::fit);
    menu->addSeparator();
    for (const int percent : zoomPresets()) {
        // percent is captured by value, because the loop variable is gone by the time an entry is
        // chosen.
        menu->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] { choosePreset(percent); });
    }
    row->addWidget(zoomMenu_);

    zoomIn_ = borderlessStatusButton(this);
    zoomIn_->setObjectName(QStringLiteral("zoomIn"));
    Symbols::apply(zoomIn_, QStringLiteral("plus.magnifyingglass"));
    zoomIn_->setToolTip(QStringLiteral("Zoom in"));
    zoomIn_->setAccessibleName(QStringLiteral("Zoom in"));
    connect(zoomIn_, &QToolButton::clicked, this, &EditorStatusBar::zoomIn);
    row->addWidget(zoomIn_);
    row->addWidget(statusDivider(this));

    fit_ = borderlessStatusButton(this);
    fit_->setObjectName(QStringLiteral("fit"));
    fit_->setText(QStringLiteral("Fit"));
    fit_->setToolTip(QStringLiteral("Fit to window"));
    connect(fit_, &QToolButton::clicked, this, &EditorStatusBar::fit);
    row->addWidget(fit_);

    EditorZoomState& zoom = state_.zoom();
    // All five signals share one slot: refresh() sets everything from current values, so it does
    // not matter which signal arrives or how often.
    connect(&zoom, &EditorZoomState::zoomChanged, this, &EditorStatusBar::refresh);
    connect(&zoom, &EditorZoomState::actualScaleChanged, this, &EditorStatusBar::refresh);
    connect(&doc_, &EditorDocument::infoChanged, this, &EditorStatusBar::refresh);
    connect(&doc_, &EditorDocument::processingPixelsChanged, this, &EditorStatusBar::refresh);
    connect(&doc_, &EditorDocument::snapToGuidesChanged, this, &EditorStatusBar::refresh);
    refresh();
}

void EditorStatusBar::zoomIn()
{
    // An empty step must not be passed on: setZoom() would take it as a request to fit, and
    // zooming in at the upper end would jump to the fitted size.
    if (const std::optional<double> zoom = zoomedIn(state_.zoom().actualScale())) state_.zoom().setZoom(zoom);
}

void EditorStatusBar::zoomOut()
{
    if (const std::optional<double> zoom = zoomedOut(state_.zoom().actualScale())) state_.zoom().setZoom(zoom);
}

void EditorStatusBar::fit()
{
    state_.zoom().setZoom(std::nullopt);
}

// Turns per cent into a factor, so 150 becomes 1.5.
void EditorStatusBar::choosePreset(int percent)
{
    state_.zoom().setZoom(percent / 100.0);
}

void EditorStatusBar::refresh()
{
    const bool busy = doc_.processingPixels();
    spinner_->setVisible(busy);
    cancel_->setVisible(busy);
    info_->setText(doc_.info());
    // A click has already flipped the button by itself; setting it from the document makes the
    // document's value the one shown. The style keeps its own selected flag and needs the same
    // value.
    snap_->setChecked(doc_.snapToGuides());
    if (auto* style = MarkupButtonStyle::of(snap_)) style->setSelected(doc_.snapToGuides());
    zoomMenu_->setText(zoomLabel(state_.zoom().zoom(), state_.zoom().actualScale()));
}

} // namespace vesk
