/*
 * Shows a listing of records as a scrolling grid in which only the rows near the viewport have a
 * card widget. setListing() stores the records, maps each id to its index and gives the card layer
 * its full height, so the scroll bar covers records that have no card. Scrolling, showing,
 * resizing and moves of the layer then all end in placeCards(), which matches cards to records and
 * passes their controls on to the Tab order. The record list and the id map must change together,
 * because placeCards() finds its cards through both.
 */
#include "windows/CaptureGrid.h"

#include "ui/ContentPlaceholder.h"
#include "ui/PlainLabel.h"
#include "ui/Symbols.h"
#include "windows/CaptureCard.h"
#include "windows/CaptureGridLayout.h"
#include "windows/LibraryView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int gridPadding = 24;
constexpr int gridSectionSpacing = 22;

} // namespace

CaptureGrid::CaptureGrid(AppModel& model, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
    , summarySymbol_(new QLabel)
    , summaryTitle_(new PlainLabel)
    , count_(new PlainLabel)
    , placeholder_(new ContentPlaceholder)
    , cardLayer_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The Tab key goes to the cards' controls and scrolls to them; the area itself is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, and that is how the card layer gets the width its
    // columns are computed from.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("captureArea"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(gridPadding, gridPadding, gridPadding, gridPadding);
    column->setSpacing(gridSectionSpacing);

    auto* summary = new QHBoxLayout;
    QFont summaryFont = font();
    summaryFont.setPixelSize(11);
    summaryFont.setWeight(QFont::Medium);
    // The list's type is spelled out because the labels are of different classes, from which a
    // bare brace list could not be deduced.
    for (QWidget* part : std::initializer_list<QWidget*>{summarySymbol_, summaryTitle_, count_}) {
        part->setFont(summaryFont);
        part->setForegroundRole(QPalette::PlaceholderText);
    }
    Symbols::apply(summarySymbol_, QStringLiteral("clock"), 12);
    summaryTitle_->setObjectName(QStringLiteral("summaryTitle"));
    count_->setObjectName(QStringLiteral("captureCount"));
    summary->addWidget(summarySymbol_);
    summary->addWidget(summaryTitle_);
    summary->addStretch(1);
    summary->addWidget(count_);
    column->addLayout(summary);

    placeholder_->setObjectName(QStringLiteral("filteredEmptyState"));
    placeholder_->setMinimumHeight(220);
    placeholder_->hide();
    column->addWidget(placeholder_);

    cardLayer_->setObjectName(QStringLiteral("captureGrid"));
    // The column layout decides the layer's width and position, possibly after this widget's own
    // resize event, so the layer itself is watched.
    cardLayer_->installEventFilter(this);
    column->addWidget(cardLayer_);
    column->addStretch(1);
    setWidget(content);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CaptureGrid::placeCards);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showFocusedCard(now); });
}

void CaptureGrid::setListing(const QList<CaptureItem>& listed, const QString& category, const QString& search)
{
    summaryTitle_->setText(LibraryView::summaryTitle(category));
    count_->setText(listed.size() == 1 ? tr("1 capture") : tr("%1 captures").arg(listed.size()));
    if (listed.isEmpty()) {
        const LibraryView::Placeholder shown = LibraryView::filteredPlaceholder(category, search);
        placeholder_->setContent(shown.symbol, shown.title, shown.description);
    }
    placeholder_->setVisible(listed.isEmpty());

    listed_ = listed;
    rows_.clear();
    rows_.reserve(listed_.size());
    // Of two records with the same id the later index wins, since insert() replaces the earlier
    // entry.
    for (int index = 0; index < listed_.size(); ++index) rows_.insert(listed_[index].id, index);
    const CaptureGridLayout layout(cardLayer_->width(), CaptureCard::cardHeight(), int(listed_.size()));
    cardLayer_->setFixedHeight(layout.height());
    placeCards();
}

QList<CaptureCard*> CaptureGrid::cards() const
{
    QList<CaptureCard*> shown = cards_.values();
    // The hash yields its cards in no useful order; their indices in the listing restore the
    // reading order.
    std::sort(shown.begin(), shown.end(),
              [this](CaptureCard* a, CaptureCard* b) { return rows_.value(a->item().id) < rows_.value(b->item().id); });
    return shown;
}

// Works in two passes: cards out of range are retired first, so the second pass can reuse them for
// rows that came into range. The spare list is trimmed last: with 5 cards in use up to 8 spares
// stay, with 15 up to 15.
void CaptureGrid::placeCards()
{
    const CaptureGridLayout layout(cardLayer_->width(), CaptureCard::cardHeight(), int(listed_.size()));
    // The band of the grid inside the viewport, in the grid's own coordinates.
    const int top = verticalScrollBar()->value() - cardLayer_->y();
    // A grid that is not shown has nothing in view: it makes no cards before its first layout.
    const CaptureGridLayout::Range range =
        isVisible() ? layout.visible(top, top + viewport()->height()) : CaptureGridLayout::Range{};

    for (auto it = cards_.begin(); it != cards_.end();) {
        const auto row = rows_.constFind(it.key());
        // A record that has left the listing has no row, so its card is retired like one scrolled
        // out of range.
        if (row != rows_.cend() && range.contains(*row)) {
            ++it;
            continue;
        }
        it.value()->hide();
        spare_.append(it.value());
        it = cards_.erase(it);
    }
    for (int index = range.first; index < range.last; ++index) {
        const CaptureItem& item = listed_[index];
        CaptureCard* card = cards_.value(item.id);
        if (card) {
            // The record may have changed under the same id, so a card that stays is refreshed
            // too.
            card->setItem(item);
        } else {
            card = takeCard(item);
            cards_.insert(item.id, card);
        }
        card->setGeometry(layout.cardRect(index));
        if (!card->isVisible()) card->show();
    }
    orderTabs();
    // Keep no more spare cards than a screenful needs.
    if (!isVisible()) return;
    while (spare_.size() > std::max<qsizetype>(cards_.size(), 8)) delete spare_.takeLast();
}

void CaptureGrid::orderTabs()
{
    // Cards are made, reused and given new share controls in any order; the focus chain would follow that.
    QList<QWidget*> stops;
    for (CaptureCard* card : cards()) stops += card->tabStops();
    // This runs on every scroll step; an unchanged set of controls leaves the focus chain alone.
    if (stops == tabStops_) return;
    tabStops_ = stops;
    // Walks back to the nearest widget before the grid that takes Tab focus, skipping the cards'
    // own controls. Coming round to the layer again means there is none, and the first stop then
    // gets no predecessor.
    QWidget* previous = cardLayer_->previousInFocusChain();
    while (previous != cardLayer_ && (cardLayer_->isAncestorOf(previous) || !(previous->focusPolicy() & Qt::TabFocus))) {
        previous = previous->previousInFocusChain();
    }
    for (QWidget* stop : std::as_const(stops)) {
        if (previous != cardLayer_) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

bool CaptureGrid::focusNextPrevChild(bool next)
{
    // Past the scroll area's own scrolling, which brings the control 50 pixels further in than it needs.
    return QWidget::focusNextPrevChild(next);
}

void CaptureGrid::showFocusedCard(QWidget* focused)
{
    // The signal is application-wide, and `focused` is null when focus leaves the application. The
    // ancestor check also guarantees that the climb below ends at a direct child of the layer,
    // which is the card.
    if (!focused || !cardLayer_->isAncestorOf(focused)) return;
    QWidget* card = focused;
    while (card->parentWidget() != cardLayer_) card = card->parentWidget();
    ensureWidgetVisible(card, 0, 0);
}

CaptureCard* CaptureGrid::takeCard(const CaptureItem& item)
{
    if (spare_.isEmpty()) return new CaptureCard(item, model_, cardLayer_);
    CaptureCard* card = spare_.takeLast();
    card->setItem(item);
    return card;
}

void CaptureGrid::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The widget already counts as visible here, so this call makes the first cards.
    placeCards();
}

void CaptureGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeCards();
}

bool CaptureGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A new width can change the number of columns and so the height: 10 cards take 4 rows at
    // width 700 (3 columns) but 3 rows at 940 (4 columns). The height depends on the width alone,
    // so the resize it causes settles at once.
    if (watched == cardLayer_ && event->type() == QEvent::Resize) {
        const CaptureGridLayout layout(cardLayer_->width(), CaptureCard::cardHeight(), int(listed_.size()));
        cardLayer_->setFixedHeight(layout.height());
        placeCards();
    }
    // The visible band is measured from the layer's y, which shifts when the placeholder above it
    // appears or goes.
    if (watched == cardLayer_ && event->type() == QEvent::Move) placeCards();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vesk
