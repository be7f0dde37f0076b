#pragma once

#include <QToolButton>

class QMenu;

namespace vesk {

// A button that opens its menu on press. The menu belongs to the button and is filled by the owner,
// ahead of time or from `aboutToShow`.
class PullDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit PullDownButton(const QString& text, QWidget* parent = nullptr);

    QMenu* pullDownMenu() const { return menu_; }
    // Some pull-downs show only their label, without the arrow.
    void setIndicatorShown(bool shown);
    bool indicatorShown() const { return indicatorShown_; }
    // Borderless: only the label, with no panel on hover or press. A hover panel would stay after the menu
    // was used: the open menu takes the pointer, and the button never hears it leave.
    void setBorderless(bool borderless);

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;

private:
    QMenu* menu_;
    bool indicatorShown_ = true;
    bool borderless_ = false;
};

} // namespace vesk
