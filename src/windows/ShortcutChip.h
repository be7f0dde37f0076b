#pragma once

#include <QWidget>

class QLabel;

namespace vesk {

// A small plate naming an action and the keys of its shortcut, as the onboarding view shows them.
class ShortcutChip : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutChip(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString keys() const;
    void setKeys(const QString& keys);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* keys_;
};

} // namespace vesk
