/*
 * Shows a named symbol in a label as a pixmap in the label's foreground colour, drawn once on
 * construction and again on each palette change seen through an event filter.
 */
#include "ui/SymbolLabelTint.h"

#include "ui/Symbols.h"

#include <QEvent>
#include <QLabel>

namespace vesk {

SymbolLabelTint::SymbolLabelTint(QLabel* label, QString name, int size)
    : QObject(label)
    , label_(label)
    , name_(std::move(name))
    , size_(size)
{
    label_->installEventFilter(this);
    draw();
}

void SymbolLabelTint::draw() const
{
    label_->setPixmap(Symbols::pixmap(name_, size_, label_->palette().color(label_->foregroundRole()),
                                      label_->devicePixelRatioF()));
}

bool SymbolLabelTint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_ && event->type() == QEvent::PaletteChange) draw();
    // The event is passed on, so the label still handles its own palette change.
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
