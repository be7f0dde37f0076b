#pragma once

#include "capture/FrozenDisplay.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QScreen;

namespace vesk {

class SelectionPanel;

// One selection panel over every display; the first rectangle chosen on any of them becomes one rectangle
// in global top-left points, delivered once. For a frozen capture it also watches the display layout and
// cancels itself with a failure when the layout no longer matches the stills.
class RegionSelector : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<QRectF>)>;

    // previews: stills by display id, shown as background and in the loupe. frozenDisplays: the layout the
    // stills were taken with, only for a frozen capture. showMagnifier: the loupe setting.
    RegionSelector(QString prompt, QHash<quint32, QImage> previews, std::optional<QList<FrozenDisplay>> frozenDisplays,
                   bool showMagnifier, Completion completion);
    ~RegionSelector() override;

    // Puts the panels up; does nothing without a completion or when they are up already.
    void show();
    // Closes everything, gives the keyboard back and hands rect to the completion, once.
    void finish(std::optional<QRectF> rect);
    // True when this is not a frozen selection or its layout still holds; otherwise records the failure,
    // finishes with nothing and answers false.
    bool validateFrozenDisplays();

    // Read by the caller inside its completion.
    std::optional<quint32> selectedDisplayID() const { return selectedDisplayID_; }
    std::exception_ptr failure() const { return failure_; }

    const QList<QPointer<SelectionPanel>>& panels() const { return panels_; }

    // Called with the chosen rectangle (global points) at the release, while the panels still cover the
    // displays: what lies under the selection can be taken before the user can scroll or change it. The panels
    // stay until its task has ended (a cancel meanwhile still finishes with nothing); the windows answer meanwhile.
    std::function<QCoro::Task<>(const QRectF&)> atRelease;

private:
    void viewDone(std::optional<QRectF> rect, std::optional<quint32> displayID, QPointer<QScreen> screen);
    QCoro::Task<> finishAfterRelease(QRectF rect);
    // The view's rectangle in global points: by the frozen layout where there is one, else as the displays stand.
    std::optional<QRectF> globalOf(const QRectF& rect, std::optional<quint32> displayID, QScreen* screen) const;
    std::optional<QRectF> liveGlobal(const QRectF& rect, QScreen* screen) const;
    void keyboardTo(SelectionPanel* panel);
    void closePanels();

    QList<QPointer<SelectionPanel>> panels_;
    Completion completion_;
    const QString prompt_;
    const QHash<quint32, QImage> previews_;
    const std::optional<QList<FrozenDisplay>> frozenDisplays_;
    const bool showMagnifier_;
    QMetaObject::Connection displayObserver_;
    QPointer<SelectionPanel> keyboardPanel_;
    std::optional<quint32> selectedDisplayID_;
    std::exception_ptr failure_;
    bool releasing_ = false; // the release's task runs: a further selection is not taken
};

} // namespace vesk
