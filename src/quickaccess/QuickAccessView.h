#pragma once

#include "library/CaptureItem.h"
#include "quickaccess/QuickAccessAction.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace vesk {

class CloudShareButton;
class PlainLabel;
class PullDownButton;
class QuickAccessPreview;
class QuickAccessState;
class QuickAccessThumbnail;

// The content of the recent-captures panel: the shown capture's kind, its place among the recent captures
// with newer and older buttons, its preview tile, title and size, Edit, Copy, Save… and more actions, and
// a footer with the capture's notice or a hint beside the cloud button, or the progress of a running
// save. It only moves the selection itself; every command goes to `action` with the shown capture. The
// preview window follows the state's preview file.
class QuickAccessView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(QuickAccessAction, const std::optional<CaptureItem>&)>;

    QuickAccessView(QuickAccessState& state, QString library, Action action, QWidget* parent = nullptr);
    ~QuickAccessView() override;

    // The cursor side file of a recording, beside it in the library folder.
    static QString cursorFile(const QString& library, const CaptureItem& item);
    // The footer's text when no save runs, and its tooltip.
    static QString footerText(const QuickAccessState& state, const QString& library, const CaptureItem& item);
    static QString footerToolTip(const QuickAccessState& state, const CaptureItem& item);

    QuickAccessThumbnail* thumbnail() const { return thumbnail_; }
    QuickAccessPreview* preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void restyle();
    void send(QuickAccessAction action);
    void followPreview();

    QuickAccessState& state_;
    QString library_;
    Action action_;
    QScrollArea* scroll_;
    QWidget* content_;
    QLabel* kindIcon_;
    QLabel* kindText_;
    QPushButton* newer_;
    PullDownButton* position_;
    QPushButton* older_;
    QPushButton* hide_;
    QWidget* tileSlot_;
    QuickAccessThumbnail* thumbnail_ = nullptr;
    PlainLabel* title_;
    QLabel* savedIcon_;
    QLabel* savedText_;
    QLabel* pixelSize_;
    QPushButton* edit_;
    QPushButton* copy_;
    QPushButton* save_;
    PullDownButton* more_;
    QStackedWidget* footer_;
    PlainLabel* hint_;
    QWidget* shareSlot_;
    QPointer<CloudShareButton> share_;
    QLabel* savingText_;
    QPushButton* cancelSave_;
    QuickAccessPreview* preview_ = nullptr;
};

} // namespace vesk
