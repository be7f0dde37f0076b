#pragma once

#include <QPoint>
#include <QToolButton>

#include <optional>

class QMenu;

namespace vesk {

// A button that opens its menu on press. The menu belongs to the button and is filled by the owner,
// ahead of time or from `aboutToShow`. Every button with a menu is one of these: once the menu closes, however
// it closed, the button looks as the pointer's place says, never still hovered or pressed.
class PullDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit PullDownButton(const QString& text, QWidget* parent = nullptr);

    QMenu* pullDownMenu() const { return menu_; }
    // Some pull-downs show only their label, without the arrow.
    void setIndicatorShown(bool shown);
    bool indicatorShown() const { return indicatorShown_; }
    // Borderless: only the label, with no panel on hover or press.
    void setBorderless(bool borderless);

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The open menu had the pointer, so the button never heard it leave: it goes by where the pointer is now.
    void followPointer();

    QMenu* menu_;
    // Where the pointer was when the open menu last saw it.
    std::optional<QPoint> pointerOnMenu_;
    bool indicatorShown_ = true;
    bool borderless_ = false;
};

} // namespace vesk
