#pragma once

#include <QWidget>

class QPushButton;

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

private:
    AppModel& model_;
    PlainLabel* title_;
    LibrarySearchField* search_;
    ScreenshotButtonGroup* screenshot_;
    PullDownButton* record_;
    QPushButton* import_;
};

} // namespace vesk
