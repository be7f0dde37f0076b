/*
 * Draws a row of round swatches and a colour well, and turns clicks on them into ink changes on
 * the document. Changes go one way: a click or a panel pick calls changeStyle, the document's
 * changed signal reaches refresh() through the coalescer, and refresh() reads the ink back into
 * the buttons. The swatch list, the palette table and the index held by each click handler share
 * one order and must stay aligned. Picks from the colour panel also keep a run record, which
 * decides whether a pick starts a new undo step.
 */
#include "editor/views/ColorPalette.h"

#include "editor/canvas/EditorFocus.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/EditorViewState.h"
#include "platform/ColorPanel.h"
#include "platform/Platform.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vesk {

namespace {

constexpr int swatchDiameter = 17;
// The selection ring stands 3 points off the swatch; the button holds the ring and its stroke, so swatches
// sit 8 points apart as in the palette's row.
constexpr int ringDiameter = swatchDiameter + 6;
// The ring's outer edge is 23 + 1.5 = 24.5 across, so it just fits this cell of 25; a wider pen
// would be clipped.
constexpr int swatchCell = swatchDiameter + 8;

// Reads the Active group explicitly, so the colour does not shift when the window loses focus.
QColor primaryOf(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

// A filled circle with a hairline edge, and the ring while it is the current colour (its checked state).
class Swatch : public QAbstractButton {
public:
    explicit Swatch(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        // Reachable with Tab, while a mouse click leaves the keyboard focus where it is.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(swatchCell, swatchCell);
    }

    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const auto circle = [&](double diameter) {
            return QRectF(centre - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
        };
        const QColor primary = primaryOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle(swatchDiameter));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withAlpha(primary, 0.12), 0.5));
        // The 0.5 pen straddles its path, so a 16.5 circle puts the stroke's outer edge at 17,
        // flush with the fill.
        painter.drawEllipse(circle(swatchDiameter - 0.5));
        if (isChecked()) {
            painter.setPen(QPen(Theme::withAlpha(primary, 0.7), 1.5));
            painter.drawEllipse(circle(ringDiameter));
        }
    }
};

// The custom colour well: the current ink in a framed rounded box.
class ColorWell : public QAbstractButton {
public:
    explicit ColorWell(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(44, 22);
    }

    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the pen's width on each side keeps the 1-wide stroke inside the widget: 44 x 22
        // becomes 43 x 21, and the ink box below 36 x 14.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::border(Theme::schemeOf(this)), 1));
        painter.setBrush(Theme::card(Theme::schemeOf(this)));
        painter.drawRoundedRect(frame, 6, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(frame.adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
    }
};

} // namespace

ColorPalette::ColorPalette(EditorDocument& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , well_(new ColorWell(this))
    , refresher_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("colorPalette"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto& palette = EditorViewState::palette();
    for (int index = 0; index < palette.size(); ++index) {
        auto* swatch = new Swatch(this);
        swatch->setObjectName(palette[index].name);
        swatch->setToolTip(palette[index].name);
        swatch->setAccessibleName(palette[index].name);
        connect(swatch, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        row->addWidget(swatch);
        swatches_.append(swatch);
    }
    // The last cell already leaves (25 - 17) / 2 = 4 empty beside its disc, so 4 more makes a gap
    // of 8 before the well.
    row->addSpacing(8 - (swatchCell - swatchDiameter) / 2);
    well_->setObjectName(QStringLiteral("customColor"));
    well_->setAccessibleName(QStringLiteral("Custom color"));
    connect(well_, &QAbstractButton::clicked, this, &ColorPalette::openPanel);
    row->addWidget(well_);
    refresher_->watch(&doc_, &EditorDocument::changed);
    // The watch reacts to later changes only; this call gives the buttons their first colours.
    refresh();
}

Ink ColorPalette::currentInk(const EditorDocument& doc)
{
    const std::optional<Annotation> selected = doc.selectedAnnotation();
    return selected ? selected->ink : doc.ink();
}

void ColorPalette::refresh()
{
    const Ink current = currentInk(doc_);
    const ColorScheme scheme = Theme::schemeOf(this);
    const auto& palette = EditorViewState::palette();
    for (int index = 0; index < swatches_.size(); ++index) {
        // The cast holds because the constructor appends nothing but Swatch objects to this list.
        auto* swatch = static_cast<Swatch*>(swatches_[index]);
        const Ink& ink = palette[index].ink(scheme);
        swatch->colour = ink.color();
        // setChecked does not emit clicked, so this cannot loop back into choose(). A custom ink
        // that equals no palette entry leaves all swatches without a ring.
        swatch->setChecked(ink == current);
        swatch->update();
    }
    auto* well = static_cast<ColorWell*>(well_);
    well->colour = current.color();
    well->update();
}

void ColorPalette::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The look changed: the system colours take their other values.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void ColorPalette::choose(int index)
{
    const Ink ink = EditorViewState::palette()[index].ink(Theme::schemeOf(this));
    // The ring follows the document, not the click.
    swatches_[index]->setChecked(!swatches_[index]->isChecked());
    // Focus is given up before the style changes, so any edit that this triggers lands ahead of
    // the recolouring.
    EditorFocus::resign(this);
    doc_.changeStyle(ink, std::nullopt, std::nullopt);
}

void ColorPalette::openPanel()
{
    // Each opening of the panel starts afresh: its first pick cannot join the run of an earlier
    // opening.
    pickRun_.reset();
    // The panel may keep the callback longer than this widget lives; the guarded pointer turns
    // late picks into no-ops.
    QPointer<ColorPalette> self(this);
    ColorPanel::Picked picked = [self](const QColor& colour) {
        if (self) self->applyPicked(colour);
    };
    Platform::colorPanel().show(QStringLiteral("Custom color"), currentInk(doc_).color(), std::move(picked));
}

// Joins successive panel picks while the revision and the selection are the ones the last pick
// left. For example, a first pick moves the revision from 7 to 8 and records 8; the next finds 8
// and continues. If another edit has made it 9, the next pick starts a new run.
void ColorPalette::applyPicked(const QColor& colour)
{
    const Ink ink = Ink::fromColor(colour);
    EditorFocus::resign(this);
    // Compared after focus is resigned, so an edit made by that step also ends the run.
    const bool continuing = pickRun_ && pickRun_->revision == doc_.revision() && pickRun_->selection == doc_.selectedID();
    const int before = doc_.revision();
    doc_.changeStyle(ink, std::nullopt, std::nullopt, !continuing);
    // A first pick that left the revision alone took no undo step, so no run is recorded;
    // otherwise the next pick would be merged into whatever step came before.
    if (continuing || doc_.revision() != before) {
        pickRun_ = PickRun{doc_.revision(), doc_.selectedID()};
    } else {
        pickRun_.reset();
    }
}

} // namespace vesk
