/*
 * Builds the inspector column and keeps it in step with the document and the view state. Both
 * pages are created once and stay alive; refresh() decides which one is visible and fills that
 * one. Changes of the document or the view state go through the coalescer to refresh(), while the
 * start and end of pixel processing also switch the column's enabled state directly.
 */
#include "editor/views/EditorInspector.h"

#include "editor/document/EditorDocument.h"
#include "editor/views/CanvasDetails.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/SelectionDetails.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

// The two pages stay null until the scroll area's content widget exists to parent them. refresh()
// uses both without a null check, so the watches and the first refresh come after their creation.
EditorInspector::EditorInspector(EditorDocument& doc, EditorViewState& state, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , state_(state)
    , title_(new PlainLabel(QString(), this))
    , close_(new QToolButton(this))
    , scroll_(new QScrollArea(this))
    , canvas_(nullptr)
    , selection_(nullptr)
    , refresher_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setFixedWidth(columnWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    Symbols::apply(close_, QStringLiteral("xmark"), 10);
    close_->setIconSize(QSize(10, 10));
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("Close inspector"));
    close_->setAccessibleName(QStringLiteral("Close inspector"));
    // The click only clears the flag; the column is hidden by the view that listens to the state.
    connect(close_, &QToolButton::clicked, this, [this] { state_.setShowInspector(false); });
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(Divider::make(Qt::Horizontal, this));

    auto* pages = new QWidget(scroll_);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->setSpacing(0);
    canvas_ = new CanvasDetails(doc_, state_, pages);
    selection_ = new SelectionDetails(doc_, state_, pages);
    pagesLayout->addWidget(canvas_);
    pagesLayout->addWidget(selection_);
    // The stretch takes the spare height, so a short page stays at the top of the column.
    pagesLayout->addStretch(1);
    scroll_->setWidget(pages);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Its controls take the Tab key and scroll into view; the area is no stop of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // QScrollArea::setWidget() turns the background fill on for its widget, so both fills are
    // turned off after that call. Otherwise they would cover the colour drawn by paintEvent().
    scroll_->viewport()->setAutoFillBackground(false);
    pages->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    // Disabled at once, so no click lands between the start of a pixel operation and the next refresh.
    connect(&doc_, &EditorDocument::processingPixelsChanged, this, [this] { setEnabled(!doc_.processingPixels()); });
    refresher_->watch(&doc_, &EditorDocument::changed);
    refresher_->watch(&state_, &EditorViewState::changed);
    refresh();
}

void EditorInspector::paintEvent(QPaintEvent*)
{
    // The window's look may change while the column is open, so the colour is taken at each paint.
    QPainter(this).fillRect(rect(), Theme::surface(Theme::schemeOf(this)));
}

void EditorInspector::refresh()
{
    setEnabled(!doc_.processingPixels());
    // An empty result stands for two cases, details not asked for or no fitting selection, and
    // both lead to the Canvas page.
    const std::optional<Annotation> resizable = state_.showDetails() ? doc_.selectedResizable() : std::nullopt;
    title_->setText(resizable ? QStringLiteral("Selection") : QStringLiteral("Canvas"));
    canvas_->setVisible(!resizable);
    selection_->setVisible(resizable.has_value());
    if (resizable) {
        // The hidden page gets no new values; it is filled in the same call that shows it again.
        selection_->showAnnotation(*resizable);
    } else {
        canvas_->refresh();
    }
}

} // namespace vesk
