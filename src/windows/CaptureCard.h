#pragma once

#include "library/CaptureItem.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

class QDrag;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;

namespace vesk {

class AppModel;
class CapturePreviewButton;
class CloudShareButton;
class FavoriteStarButton;
class PlainLabel;
class PullDownButton;

// One tile of the library grid: the preview of one record with its favourite star, its title with the
// actions menu, and a detail row with the kind, the date, the share control and the pixel size. Every
// action is a call on the model or the desktop; the model reports outcomes in its status line.
//
// The thumbnail is loaded while the card is shown, keyed by the record's id and image revision: hiding the
// card or a new key cancels the running load, and a result that arrives for an old key is dropped. The
// previous preview stays until the new one arrives.
class CaptureCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 12;

    CaptureCard(const CaptureItem& item, AppModel& model, QWidget* parent = nullptr);
    ~CaptureCard() override;

    // The whole height of a card; its width is the grid column's.
    static int cardHeight();

    // Shows another record, or a newer version of this one. A card handed a different record starts afresh,
    // without the previous record's thumbnail.
    void setItem(const CaptureItem& item);
    const CaptureItem& item() const { return item_; }

    // "<ID>-<revision>": a new key reloads the thumbnail; no other change does.
    QString thumbnailKey() const;
    const QImage& thumbnail() const;
    bool hover() const { return hover_; }
    QString filePath() const;

    // The actions menu, filled each time it is about to show.
    QMenu* actionsMenu() const;
    // The controls the Tab key stops at, in reading order.
    QList<QWidget*> tabStops() const;

    // What a drag out of the card carries: the record's file as a URL, or nothing when the file is gone.
    QMimeData* dragData() const;
    // The drag a press-and-move starts; it offers copying only, so a file manager never moves the
    // library's original out of the library.
    QDrag* makeDrag();

    void open();

Q_SIGNALS:
    // A load for the current key has stored its thumbnail.
    void thumbnailLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> loadThumbnail(QPointer<CaptureCard> card, CaptureItem item, QString path,
                                       std::shared_ptr<std::atomic<bool>> cancel);
    void startLoading();
    void cancelLoading();
    void refresh();
    void refreshStar();
    void fillActionsMenu();
    void startDrag();
    void replaceShareButton();

    CaptureItem item_;
    AppModel& model_;
    bool hover_ = false;
    // The running load's flag; the load stores its result only while it is still the current one.
    std::shared_ptr<std::atomic<bool>> loading_;
    QPoint pressPosition_;
    bool pressed_ = false;

    CapturePreviewButton* preview_;
    FavoriteStarButton* star_;
    PlainLabel* title_;
    PullDownButton* actions_;
    QLabel* kind_;
    PlainLabel* date_;
    QHBoxLayout* detailRow_ = nullptr;
    CloudShareButton* share_;
    PlainLabel* size_;
};

} // namespace vesk
