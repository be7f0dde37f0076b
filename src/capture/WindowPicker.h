#pragma once

#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace vesk {

// The list of windows a window screenshot can take: one row per window (its title and program), and
// Cancel (also the Escape key). `action` receives the clicked window, or none for Cancel. `actionSymbol` names
// the symbol at the end of each row; a plain chevron without one.
class WindowPicker : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const std::optional<ScreenWindow>&)>;

    WindowPicker(QList<ScreenWindow> windows, QString explanation, Action action, QString actionSymbol = {},
                 QWidget* parent = nullptr);

    // The windows worth offering, in the given order: on screen, ordinary application windows, more than
    // 100 × 60 points, not Vesk's own.
    static QList<ScreenWindow> offered(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays);
    // Root pixels per point of the display holding the window's centre; 1 off every display.
    static double pixelScale(const ScreenWindow& window, const QList<ScreenDisplay>& displays);
    // The row texts: the title ("Untitled window" when it has none) and the program ("Application").
    static QString rowTitle(const ScreenWindow& window);
    static QString rowApplication(const ScreenWindow& window);

    const QList<ScreenWindow>& windows() const { return windows_; }
    const QList<QPushButton*>& rows() const { return rows_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QList<ScreenWindow> windows_;
    Action action_;
    QList<QPushButton*> rows_;
    QPushButton* cancel_;
};

} // namespace vesk
