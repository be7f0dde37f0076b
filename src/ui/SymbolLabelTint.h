#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace vesk {

// Keeps a symbol shown in a label in the label's text colour: the picture is drawn again whenever the
// label's palette changes, as when the look turns dark after the label was made. Owned by the label.
class SymbolLabelTint : public QObject {
    Q_OBJECT
public:
    SymbolLabelTint(QLabel* label, QString name, int size);

    // Draws the symbol in the label's colour now.
    void draw() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
    QString name_;
    int size_;
};

} // namespace vesk
