#pragma once

#include "library/CaptureItem.h"
#include "ui/Popover.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QActionGroup;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace vesk {

class PlainLabel;
class PlayerView;
class PullDownButton;
class RefreshCoalescer;
class VideoEditorModel;
class VideoTrimControls;

// The whole recording editor: a header with the recording's name and size, the buttons of the Zoom, Cursor
// and Canvas panels and the GIF and MP4 exports, then the preview, then the trim controls. It starts loading
// the recording when first shown; `disappear()` makes the model inert when the window closes. The only state
// kept here is which panels are open.
class VideoEditorView : public QWidget {
    Q_OBJECT
public:
    enum class Panel { zoom, pointer, canvas };

    VideoEditorView(CaptureItem item, std::shared_ptr<VideoEditorModel> model, QWidget* parent = nullptr);
    ~VideoEditorView() override;

    const CaptureItem& item() const { return item_; }
    VideoEditorModel& model() const { return *model_; }

    bool showing(Panel panel) const { return panels_[index(panel)].popover != nullptr; }
    // Opens or closes a panel; a button press toggles its own panel only.
    void setShowing(Panel panel, bool shown);
    // What the timeline's zoom chips call: opens the Zoom panel, never closes it.
    void openZoom();

    // The window closed: the player lets go and the model turns inert.
    void disappear();

    // The window's key table, for keys typed in an open panel that nothing in it took (a panel is a window
    // of its own, so they would not reach the editor window). `focus` is the panel's focused widget.
    using KeyEquivalents = std::function<bool(const QKeyEvent& event, const QWidget* focus)>;
    void setKeyEquivalents(KeyEquivalents handler) { keyEquivalents_ = std::move(handler); }

    // Shows the model's state now instead of on the next turn of the event loop.
    void refreshNow();

    QWidget* header() const { return header_; }
    PlainLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QPushButton* panelButton(Panel panel) const { return panels_[index(panel)].button; }
    Popover* popover(Panel panel) const { return panels_[index(panel)].popover; }
    PullDownButton* gifMenu() const { return gifMenu_; }
    QActionGroup* gifSizes() const { return gifSizes_; }
    QActionGroup* gifRates() const { return gifRates_; }
    QAction* exportGifAction() const { return exportGif_; }
    QPushButton* exportButton() const { return export_; }
    QWidget* preview() const { return preview_; }
    PlayerView* playerView() const { return player_; }
    VideoTrimControls* trimControls() const { return trim_; }

    // The header's second line for a recording of this many pixels.
    static QString subtitle(int width, int height);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PanelSlot {
        QPushButton* button = nullptr;
        QPointer<Popover> popover;
    };

    static constexpr std::size_t index(Panel panel) { return static_cast<std::size_t>(panel); }

    QWidget* buildHeader();
    QWidget* buildPreview();
    QPushButton* makePanelButton(Panel panel, const QString& title, const QString& symbol, const QString& help);
    void buildGifMenu();
    QWidget* panelContent(Panel panel, QWidget* parent);
    void refresh();
    void refreshColours();
    void roundPlayer();

    CaptureItem item_;
    std::shared_ptr<VideoEditorModel> model_;
    std::array<PanelSlot, 3> panels_;
    KeyEquivalents keyEquivalents_;
    bool appeared_ = false;
    RefreshCoalescer* coalescer_;

    QWidget* header_ = nullptr;
    QLabel* symbol_ = nullptr;
    PlainLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    PullDownButton* gifMenu_ = nullptr;
    QActionGroup* gifSizes_ = nullptr;
    QActionGroup* gifRates_ = nullptr;
    QAction* exportGif_ = nullptr;
    QPushButton* export_ = nullptr;
    QWidget* preview_ = nullptr;
    PlayerView* player_ = nullptr;
    VideoTrimControls* trim_ = nullptr;
};

} // namespace vesk
