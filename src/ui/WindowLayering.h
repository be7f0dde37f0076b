#pragma once

#include <QObject>

namespace vesk {

// Puts every Vesk window in its layer as it is first shown: floating windows (pins, panels, controls kept
// on top) above other programs' windows, and Vesk's dialogs (alerts, file and colour panels, prompts)
// above those floating windows, with or without a window manager. Installed once on the application.
class WindowLayering : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace vesk
