#include "platform/SystemColorPanel.h"

#include <QColorDialog>
#include <QSignalBlocker>

namespace vesk {

SystemColorPanel::~SystemColorPanel()
{
    delete dialog_.data();
}

void SystemColorPanel::show(const QString& title, const QColor& colour, Picked picked)
{
    picked_ = std::move(picked);
    if (!dialog_) {
        dialog_ = new QColorDialog;
        dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_, [this](const QColor& chosen) {
            if (picked_) picked_(chosen.toRgb());
        });
        // A closed panel sends nothing more to the request that opened it.
        QObject::connect(dialog_, &QDialog::finished, dialog_, [this] { picked_ = nullptr; });
    }
    dialog_->setWindowTitle(title);
    {
        const QSignalBlocker blocker(dialog_);
        dialog_->setCurrentColor(colour);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace vesk
