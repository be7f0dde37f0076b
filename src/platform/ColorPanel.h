#pragma once

#include <QColor>
#include <QString>

#include <functional>

namespace vesk {

// The application's one colour panel, without an opacity control. It stays open beside the window and
// reports every colour the user picks, each on its own, to the request that opened it last.
class ColorPanel {
public:
    using Picked = std::function<void(const QColor&)>;

    virtual ~ColorPanel() = default;

    // Opens the panel (or brings it forward) showing `colour`; showing it reports nothing. `picked` must
    // not outlive what it captures: guard widgets with a QPointer.
    virtual void show(const QString& title, const QColor& colour, Picked picked) = 0;
};

} // namespace vesk
