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

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;

private:
    QMenu* menu_;
    bool indicatorShown_ = true;
};

} // namespace vesk
