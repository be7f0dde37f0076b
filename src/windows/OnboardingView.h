#pragma once

#include <QWidget>

#include <array>
#include <utility>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace vesk {

class AppModel;
class ShortcutChip;
class ShortcutLabels;

// What an empty library shows in place of its captures: the brand, an invitation to take the first
// screenshot or import an image, the main shortcuts and what Vesk offers.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QPushButton* screenshotButton() const { return screenshot_; }
    QPushButton* importButton() const { return import_; }
    // Area, Window and Text.
    const std::array<ShortcutChip*, 3>& chips() const { return chips_; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ShortcutLabels& shortcuts_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* screenshot_;
    QPushButton* import_;
    std::array<ShortcutChip*, 3> chips_{};
    std::array<QLabel*, 3> featureSymbols_{};
    // The shortcut and feature rows with their spacing side by side.
    std::array<std::pair<QBoxLayout*, int>, 2> rows_{};
};

} // namespace vesk
