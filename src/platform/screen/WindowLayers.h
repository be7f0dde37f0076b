#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class QSocketNotifier;

namespace vesk {

class XcbConnection;

// Keeps Vesk's floating windows (pins, panels, controls) above every ordinary window, and Vesk's dialogs
// above those. A window manager does it from the windows' "above" state; without one X puts every window
// that is mapped or raised on top of all others, so the stacking is put right again each time that
// happens. Does nothing off X11.
class WindowLayers : public QObject {
    Q_OBJECT
public:
    enum class Layer {
        floating,
        dialog,
    };

    static WindowLayers& shared();
    ~WindowLayers() override;

    // Keeps the window in the layer for as long as it exists; a dialog is asked to be kept above ordinary
    // windows, like the floating windows it must stay above. Call before the window is first shown.
    void keep(QWindow* window, Layer layer);

    // Opens the connection the layers are watched with, so that the first floating window shown does not wait
    // for it. Nothing is watched until a window is kept.
    void prepare();

    // Puts the stacking right now, where no window manager does: the layers in order above the topmost
    // ordinary window. Called by itself whenever a window is mapped or restacked.
    void restack();

private:
    WindowLayers();
    void watch();
    void readEvents();

    struct Kept {
        QPointer<QWindow> window;
        Layer layer;
    };

    QList<Kept> kept_;
    std::unique_ptr<XcbConnection> x_;
    QSocketNotifier* events_ = nullptr;
    bool restackQueued_ = false;
};

} // namespace vesk
