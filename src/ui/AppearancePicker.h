#pragma once

#include "ui/AppAppearance.h"

#include <QAbstractButton>
#include <QWidget>

#include <map>

class QLabel;

namespace vesk {

// Three cards, System, Light and Dark, each with a miniature window; the chosen one is highlighted.
// Holds no choice of its own: setSelection() shows the bound value, and a pressed card asks for its
// value through selected(), also when it is already chosen.
class AppearancePicker : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePicker(AppAppearance selection, QWidget* parent = nullptr);

    void setSelection(AppAppearance selection);
    AppAppearance selection() const { return selection_; }

    QAbstractButton* card(AppAppearance appearance) const;
    QLabel* cardTitle(AppAppearance appearance) const;
    QLabel* cardCheckmark(AppAppearance appearance) const;

Q_SIGNALS:
    void selected(vesk::AppAppearance appearance);

private:
    class Card;

    AppAppearance selection_;
    std::map<AppAppearance, Card*> cards_;
};

} // namespace vesk
