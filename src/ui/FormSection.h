#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vesk {

class PlainLabel;

// A section of a grouped form: a plain-text header above a rounded card whose rows are divided by hairlines.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& title, QWidget* parent = nullptr);

    // A row with a label at the leading edge and the control at the trailing edge; returns the row.
    QWidget* addRow(const QString& label, QWidget* control);
    // A row that is the widget itself, full width.
    QWidget* addRow(QWidget* row);

    PlainLabel* titleLabel() const { return title_; }

private:
    class Card;

    PlainLabel* title_;
    Card* card_;
    QVBoxLayout* rows_;
};

} // namespace vesk
