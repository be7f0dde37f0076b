#pragma once

#include <QWidget>

class QLayout;
class QPushButton;
class QResizeEvent;

namespace vesk {

class AppModel;
class LibrarySearchField;
class PlainLabel;
class PullDownButton;
class ScreenshotButtonGroup;
class ShortcutLabels;

// The top band of the library's main column: the category's title and tagline, the search field, and the
// row that starts every capture and recording or imports images.
class LibraryHeader : public QWidget {
    Q_OBJECT
public:
    LibraryHeader(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent = nullptr);

    // A recording is being prepared or runs, a scrolling capture runs or a frozen capture is active: the
    // Screenshot group and the Record screen menu wait until none is.
    static bool captureBusy(const AppModel& model);

    PlainLabel* title() const { return title_; }
    LibrarySearchField* searchField() const { return search_; }
    ScreenshotButtonGroup* screenshotGroup() const { return screenshot_; }
    PullDownButton* recordMenu() const { return record_; }
    QPushButton* importButton() const { return import_; }

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // In a header too narrow for the whole action row, Import shows only its symbol; its name stays in the
    // tooltip and for screen readers.
    void fitImport();

    AppModel& model_;
    PlainLabel* title_;
    LibrarySearchField* search_;
    ScreenshotButtonGroup* screenshot_;
    PullDownButton* record_;
    QPushButton* import_;
    QLayout* actions_ = nullptr;
    // How much wider Import is with its name than with its symbol alone.
    int importNameWidth_ = 0;
};

} // namespace vesk
