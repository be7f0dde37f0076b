#pragma once

#include "library/CaptureItem.h"

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QUuid>

class QLabel;

namespace vesk {

class AppModel;
class CaptureCard;
class ContentPlaceholder;
class PlainLabel;

// The capture area of the library window: the summary row, the placeholder of an empty listing and the
// grid of capture cards, in one scroll area. The grid is lazy: cards exist only for the rows in view and
// one row either side, so a library of any size opens and scrolls at the cost of one screenful. Cards that
// scroll out of reach are hidden (cancelling their thumbnail loads) and reused for the records that come
// into reach.
class CaptureGrid : public QScrollArea {
    Q_OBJECT
public:
    explicit CaptureGrid(AppModel& model, QWidget* parent = nullptr);

    // Shows the listed records under the category's summary; with none, the placeholder for the search or
    // the category.
    void setListing(const QList<CaptureItem>& listed, const QString& category, const QString& search);

    // The cards that exist now, in grid order.
    QList<CaptureCard*> cards() const;
    CaptureCard* card(const QUuid& id) const { return cards_.value(id); }
    PlainLabel* summaryTitle() const { return summaryTitle_; }
    PlainLabel* countLabel() const { return count_; }
    ContentPlaceholder* placeholder() const { return placeholder_; }
    QWidget* cardLayer() const { return cardLayer_; }

    // Puts each card where the grid wants it, creating and retiring cards for the rows in reach.
    void placeCards();

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CaptureCard* takeCard(const CaptureItem& item);
    // Puts the cards' controls in the Tab order in reading order, after whatever precedes the grid.
    void orderTabs();
    // Scrolls only as far as brings the card holding the focus wholly into view.
    void showFocusedCard(QWidget* focused);

    AppModel& model_;
    QList<CaptureItem> listed_;
    QHash<QUuid, int> rows_; // record id -> index in listed_
    QHash<QUuid, CaptureCard*> cards_;
    QList<CaptureCard*> spare_;
    QList<QWidget*> tabStops_;

    QLabel* summarySymbol_;
    PlainLabel* summaryTitle_;
    PlainLabel* count_;
    ContentPlaceholder* placeholder_;
    QWidget* cardLayer_;
};

} // namespace vesk
