#pragma once

#include "platform/ColorPanel.h"

#include <QPointer>

class QColorDialog;

namespace vesk {

// Qt's colour dialog, kept open without buttons; each colour change is a pick.
class SystemColorPanel : public ColorPanel {
public:
    ~SystemColorPanel() override;

    void show(const QString& title, const QColor& colour, Picked picked) override;

private:
    QPointer<QColorDialog> dialog_;
    Picked picked_;
};

} // namespace vesk
