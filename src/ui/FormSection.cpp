/*
 * Builds a form section whose rows are stacked without gaps on a card, which paints its background
 * and the lines between rows itself. Both ways of adding a row end in the single-widget overload,
 * so height and padding are set in one place.
 */
#include "ui/FormSection.h"

#include "ui/PlainLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vesk {

class FormSection::Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Theme::schemeOf(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, Theme::card(scheme));
        painter.strokePath(shape, QPen(Theme::border(scheme), 0.5));
        // Hairlines between rows.
        painter.setPen(QPen(Theme::border(scheme), 0.5));
        // Rows are looked up at paint time, so no separate list has to be kept in step.
        const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (const QWidget* row : rows) {
            // Rows at y 0, 36 and 72 get lines at 35.5 and 71.5; the first has none above it. The
            // inset of 12 matches the rows' side margins.
            if (row->isVisible() && row->y() > 1) painter.drawLine(QPointF(12, row->y() - 0.5), QPointF(width() - 12, row->y() - 0.5));
        }
    }
};

// card_ is declared before rows_, so it exists when the layout is installed on it.
FormSection::FormSection(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(new PlainLabel(title, this))
    , card_(new Card(this))
    , rows_(new QVBoxLayout(card_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QFont font = title_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    title_->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(title_);
    layout->addWidget(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

QWidget* FormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(card_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the label the spare width and pushes the control to the trailing edge.
    layout->addWidget(new PlainLabel(label, row), 1);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return addRow(row);
}

QWidget* FormSection::addRow(QWidget* row)
{
    row->setParent(card_);
    row->setMinimumHeight(36);
    // Set on the widget, these add to the margins of the row's own layout, which the labelled
    // overload sets to 0.
    row->setContentsMargins(12, 4, 12, 4);
    rows_->addWidget(row);
    return row;
}

} // namespace vesk
