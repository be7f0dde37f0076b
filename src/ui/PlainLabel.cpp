#include "ui/PlainLabel.h"

#include "ui/PlainText.h"

#include <QEvent>
#include <QPainter>

namespace vesk {

PlainLabel::PlainLabel(const QString& text, QWidget* parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void PlainLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

void PlainLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QString PlainLabel::shownText() const
{
    // Line breaks of outside text would make a second line that the label has no room for.
    QString line = text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize PlainLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text_) + margins.left() + margins.right() + 1,
                 fontMetrics().height() + margins.top() + margins.bottom());
}

QSize PlainLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
}

void PlainLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    updateToolTip();
}

void PlainLabel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
}

void PlainLabel::updateToolTip()
{
    setToolTip(shownText() != text_ ? PlainText::toolTip(text_) : QString());
}

} // namespace vesk
