#pragma once

#include <QWidget>

class QPushButton;

namespace vesk {

class AppModel;
class PlainLabel;

// The custom clean-desktop background: a button that imports a picture, and the imported file's name once
// the picture is in the library. The button waits while an import runs.
class BackgroundChooser : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundChooser(AppModel& model, QWidget* parent = nullptr);

    // The library's custom background picture.
    static QString customBackgroundFile(const AppModel& model);

    QPushButton* button() const { return button_; }
    PlainLabel* nameLabel() const { return name_; }

    void refresh();

private:
    AppModel& model_;
    QPushButton* button_;
    PlainLabel* name_;
};

} // namespace vesk
