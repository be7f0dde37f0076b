/*
 * Draws a row of segments on a rounded track and keeps the shown choice apart from what the user
 * clicks. A click runs through the lambda set in addSegment, which puts the check mark back and
 * emits the index; the segment's look changes when the owner answers with setCurrentIndex.
 * Segments are appended to one list and laid out in the same order, so an index means the same in
 * the list, the layout and the signal.
 */
#include "ui/SegmentedPicker.h"

#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

class SegmentedPicker::Segment : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    // Painting reads this flag instead of isChecked(), because Qt toggles a checkable button
    // before it emits clicked.
    bool current = false;

    QSize sizeHint() const override
    {
        // A 40 wide title with an icon asks for 40 + 14 + 5 + 20 = 79, an icon alone for 34, and
        // an empty segment gets the minimum of 28.
        const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
        const int iconWidth = icon().isNull() ? 0 : 14 + (text().isEmpty() ? 0 : 5);
        return QSize(std::max(textWidth + iconWidth + 20, 28), 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Theme::schemeOf(this);
        if (current) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
            painter.fillPath(shape, Theme::card(scheme));
            painter.strokePath(shape, QPen(Theme::border(scheme), 0.5));
        } else if (underMouse()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
            painter.fillPath(shape, Theme::hover(scheme));
        }
        // The Active group is used even in an inactive window, so the text dims when the control
        // is disabled and not when the window loses focus.
        const QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
        const bool hasIcon = !icon().isNull();
        // Icon, gap and text are centred as one block; the gap of 5 counts when there is text
        // beside the icon.
        int x = (width() - textWidth - (hasIcon ? 14 + (textWidth ? 5 : 0) : 0)) / 2;
        if (hasIcon) {
            const QString symbol = property("vesk.symbol").toString();
            const QPixmap pixmap = Symbols::pixmap(symbol, 14, colour, devicePixelRatioF());
            painter.drawPixmap(QPoint(x, (height() - 14) / 2), pixmap);
            x += 14 + 5;
        }
        painter.setPen(colour);
        painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (FocusRing::shown(this)) FocusRing::paint(&painter, this, QRectF(rect()), 7);
    }
};

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QAbstractButton* SegmentedPicker::addSegment(const QString& title, const QString& symbol, const QString& toolTip)
{
    auto* segment = new Segment(this);
    segment->setText(title);
    if (!symbol.isEmpty()) Symbols::apply(segment, symbol);
    segment->setToolTip(toolTip.isEmpty() ? title : toolTip);
    segment->setAccessibleName(title.isEmpty() ? toolTip : title);
    segment->setCheckable(true);
    FocusRing::drawnByControl(segment);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() fill depends on.
    segment->setAttribute(Qt::WA_Hover);
    QFont font = segment->font();
    font.setPixelSize(12);
    segment->setFont(font);
    // The index is fixed at creation and captured by the click handler, so removing or reordering
    // segments would make it point to the wrong one.
    const int index = int(segments_.size());
    connect(segment, &QAbstractButton::clicked, this, [this, index] {
        // The check state stays the bound value's until the owner shows the new one.
        segments_[index]->setChecked(segments_[index]->current);
        Q_EMIT activated(index);
    });
    segments_.append(segment);
    layout()->addWidget(segment);
    return segment;
}

QAbstractButton* SegmentedPicker::segment(int index) const
{
    // An index outside the list gives a null pointer.
    return segments_.value(index);
}

void SegmentedPicker::setCurrentIndex(int index)
{
    // An index is checked against the segments present now, so a call before they are added stores
    // -1 and is not applied later.
    current_ = index >= 0 && index < count() ? index : -1;
    for (int i = 0; i < count(); ++i) {
        segments_[i]->current = i == current_;
        segments_[i]->setChecked(i == current_);
        segments_[i]->update();
    }
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(track, Theme::hover(Theme::schemeOf(this)));
}

} // namespace vesk
