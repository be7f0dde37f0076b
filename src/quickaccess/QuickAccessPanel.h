#pragma once

#include "quickaccess/QuickAccessAction.h"
#include "ui/WindowDrag.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vesk {

// The floating window of the recent captures: frameless, above other windows, on every desktop, shown
// without taking the focus, movable by dragging its background. Closing it only hides it. Its keys become panel
// commands: Ctrl+C, Ctrl+S, Ctrl+E and Ctrl+W; Return, Space and Escape; Left and Right step through
// the captures. They do so whichever of its buttons the Tab key went to, but for Space, which presses that
// button.
class QuickAccessPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 368;
    static constexpr int panelHeight = 384;

    QuickAccessPanel();

    void setContent(QWidget* content);

    std::function<void(QuickAccessAction)> command;
    std::function<void(int)> navigate;

    // The command or step a key stands for; none for keys the panel leaves alone.
    struct KeyCommand {
        std::optional<QuickAccessAction> action;
        int step = 0;
    };
    static std::optional<KeyCommand> commandFor(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<KeyCommand> handled(const QKeyEvent& event) const;
    void updateMask();

    QWidget* content_ = nullptr;
    WindowDrag drag_;
};

} // namespace vesk
