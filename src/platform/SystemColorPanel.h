#pragma once

#include "platform/ColorPanel.h"

#include <QPointer>
#include <QSize>

class QColorDialog;

namespace vesk {

// Qt's colour dialog, kept open without buttons; each colour change is a pick. It fits the screen of the
// window that asks, at its own size where there is room.
class SystemColorPanel : public ColorPanel {
public:
    ~SystemColorPanel() override;

    void show(const QString& title, const QColor& colour, Picked picked) override;

private:
    QPointer<QColorDialog> dialog_;
    Picked picked_;
    // What the dialog asks for before any fitting.
    QSize ownSize_;
};

} // namespace vesk
