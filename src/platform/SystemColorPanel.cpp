#include "platform/SystemColorPanel.h"

#include "platform/WindowFit.h"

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
    const bool made = !dialog_;
    if (made) {
        dialog_ = new QColorDialog;
        dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_, [this](const QColor& chosen) {
            if (picked_) picked_(chosen.toRgb());
        });
        // A closed panel sends nothing more to the request that opened it.
        QObject::connect(dialog_, &QDialog::finished, dialog_, [this] { picked_ = nullptr; });
        ownSize_ = dialog_->sizeHint();
    }
    dialog_->setWindowTitle(title);
    {
        const QSignalBlocker blocker(dialog_);
        dialog_->setCurrentColor(colour);
    }
    if (!dialog_->isVisible()) {
        // Opened again where the user left it, unless the window that asks is on another screen.
        if (made || WindowFit::askingScreen() != dialog_->screen()) WindowFit::centreOnAskingScreen(*dialog_, ownSize_);
        else WindowFit::keepOnScreen(*dialog_, ownSize_);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace vesk
