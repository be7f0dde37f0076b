#pragma once

#include <QWidget>

#include <array>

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

private:
    ShortcutLabels& shortcuts_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* screenshot_;
    QPushButton* import_;
    std::array<ShortcutChip*, 3> chips_{};
    std::array<QLabel*, 3> featureSymbols_{};
};

} // namespace vesk
