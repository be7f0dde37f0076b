#pragma once

#include "windows/SettingsPage.h"

#include <QWidget>

#include <functional>
#include <map>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace vesk {

class AppInterface;
class AppModel;
class PlainLabel;
class SettingsContent;

// The settings sheet: the page list on the left; on the right the page's title and subtitle with "Done"
// (also Escape) above the page's sections. Edits change the model at once; the settings are saved when
// "Done" is pressed and again whenever the view goes away, by any route. The interface appearance is
// saved the moment it changes.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `makeShortcutSettings` builds the shortcut list of the Shortcuts page (the shell's own view).
    SettingsView(AppModel& model, AppInterface& appearance, std::function<QWidget*()> makeShortcutSettings,
                 QWidget* parent = nullptr);

    SettingsPage page() const { return page_; }
    void setPage(SettingsPage page);

    // Saves the settings and asks to be closed.
    void done();

    // Starts the frozen-area capture; runs after the sheet was asked to close, from the event loop.
    std::function<void()> freezeCapture;

    QAbstractButton* pageButton(SettingsPage page) const { return pageButtons_.at(page); }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QPushButton* doneButton() const { return done_; }
    // Why the settings cannot be saved; hidden while they can.
    PlainLabel* problemLabel() const { return problem_; }
    SettingsContent* content(SettingsPage page) const { return contents_.at(page); }
    // The sections shown now.
    SettingsContent* currentContent() const { return content(page_); }

Q_SIGNALS:
    void dismissRequested();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void styleScrollBars();
    void freezeAndCapture();

    AppModel& model_;
    SettingsPage page_ = SettingsPage::general;
    std::map<SettingsPage, QAbstractButton*> pageButtons_;
    std::map<SettingsPage, SettingsContent*> contents_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* done_;
    PlainLabel* problem_;
    QStackedWidget* pages_;
};

} // namespace vesk
