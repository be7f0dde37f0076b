#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace vesk {

class AppModel;
class CaptureGrid;
class LibraryBanners;
class LibraryHeader;
class LibrarySidebar;
class OnboardingView;
class PlainLabel;
class RefreshCoalescer;
class ShortcutLabels;

// The content of the main window: the sidebar column on the left; on the right the header, the status
// banners, the capture area (or the onboarding view of an empty library) and the storage footer with the
// status line. It also presents the settings and combine sheets. Everything it shows comes from the model;
// every action is a call on the model or a shared controller.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 216;
    static constexpr QSize minimumContentSize{980, 660};

    LibraryView(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent = nullptr);
    ~LibraryView() override;

    // The summary row's title for a category.
    static QString summaryTitle(const QString& category);
    // What the capture area shows when nothing is listed: the search placeholder while there is a search,
    // else the category's own.
    struct Placeholder {
        QString symbol;
        QString title;
        QString description;
    };
    static Placeholder filteredPlaceholder(const QString& category, const QString& search);

    // The sheets: each presentation builds its content afresh; closing the sheet by any route clears its
    // flag.
    bool settings() const { return settings_; }
    void setSettings(bool shown);
    bool combine() const { return combine_; }
    void setCombine(bool shown);
    QDialog* sheet() const { return sheet_; }
    // Set by the shell: builds the shortcut list that the settings sheet shows on its Shortcuts page.
    std::function<QWidget*()> shortcutSettings;

    AppModel& model() const { return model_; }
    ShortcutLabels& shortcuts() const { return shortcuts_; }
    LibrarySidebar* sidebar() const { return sidebar_; }
    LibraryHeader* header() const { return header_; }
    LibraryBanners* banners() const { return banners_; }
    OnboardingView* emptyState() const { return emptyState_; }
    CaptureGrid* captureGrid() const { return grid_; }
    // The onboarding view while the library is empty, else the capture area.
    QWidget* content() const;
    PlainLabel* statusLabel() const { return status_; }
    QPushButton* recoveryButton() const { return recovery_; }
    QPushButton* keptRecordingButton() const { return keptRecording_; }
    // What the kept-recording button offers when more than one recording's folder is kept: each of them.
    QMenu* keptRecordingMenu() const { return keptMenu_; }

    // The windows of the shell that the sidebar opens; a row whose hook is unset does nothing.
    std::function<void()> onRecentCaptures;
    std::function<void()> onCloud;
    std::function<void()> onBugReport;

    // Brings the view up to date with the model now instead of on the next turn of the event loop.
    void refreshNow();

public Q_SLOTS:
    // Edit > Paste where the focused widget pastes nothing of its own: the clipboard's picture becomes a
    // capture, as "Paste image" makes it.
    void paste();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least size, or what the screen's free area leaves for this view where that is smaller.
    void fitMinimumToScreen();
    // Shows the page of the content area; the hidden one asks for no room, so it widens nothing.
    void showPage(QWidget* page);
    // Moves the footer's content off the part of it that one of Vesk's floating panels (Recent captures, the
    // recording controls) covers, so the status line is read whole.
    void keepFooterClear();
    void refresh();
    void refreshListing();
    void refreshFooter();
    void checkScreenAccess();
    // Opens the kept recording folder, or offers each when there are several.
    void showKeptRecordings();
    void present(bool& flag, QSize size, const QString& title);

    AppModel& model_;
    ShortcutLabels& shortcuts_;
    bool settings_ = false;
    bool combine_ = false;
    QDialog* sheet_ = nullptr;

    LibrarySidebar* sidebar_;
    LibraryHeader* header_;
    LibraryBanners* banners_;
    QStackedWidget* contentStack_;
    OnboardingView* emptyState_;
    QScrollArea* emptyPage_;
    CaptureGrid* grid_;
    QLabel* footerSymbol_;
    PlainLabel* status_;
    QWidget* footer_ = nullptr;
    QHBoxLayout* footerRow_ = nullptr;
    QPushButton* recovery_;
    QPushButton* keptRecording_;
    QMenu* keptMenu_;
    PlainLabel* saved_;
    RefreshCoalescer* listingRefresh_;
};

} // namespace vesk
