/*
 * Offers the arrow styles as a row of preview buttons and keeps exactly one of them looking
 * chosen. A click stores the style first and then emits the signal, whereas setting the selection
 * from code only moves the look. Each preview is drawn from a sample annotation run through the
 * canvas's stroke geometry, so it follows changes made there.
 */
#include "editor/views/ArrowStylePicker.h"

#include "editor/document/AnnotationStrokes.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

namespace {

constexpr QSize labelArea(31, 20);
constexpr int labelInset = 4;

// One choice: a rounded, accent-tinted ground when chosen, and the arrow preview.
class StyleButton : public QAbstractButton {
public:
    StyleButton(ArrowStyle style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        // The preview area plus the inset on both sides makes each button 39 x 28.
        setFixedSize(labelArea + QSize(2 * labelInset, 2 * labelInset));
        const QString help = ArrowStylePicker::name(style) + QStringLiteral(" arrow");
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        // The chosen look takes precedence over hovering: an accent ground at 18 % against a
        // text-coloured one at 8 %.
        if (isChecked() || underMouse()) {
            QColor ground = isChecked() ? accent : palette().color(QPalette::WindowText);
            ground.setAlphaF(isChecked() ? 0.18f : 0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ground);
            painter.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        QColor ink = isChecked() ? accent : palette().color(QPalette::WindowText);
        if (!isChecked()) ink.setAlphaF(0.7f);
        // Only the shapes come from the sample; the colour is taken from the widget's palette, so
        // the ink set in the sample does not show here.
        const AnnotationStrokes::Arrow arrow = AnnotationStrokes::arrow(ArrowStylePicker::sample(m_style, labelArea));
        painter.translate(labelInset, labelInset);
        const QPen pen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(arrow.shaft, pen);
        painter.strokePath(arrow.openHead, pen);
        QPainterPath head = arrow.solidHead;
        // With Qt's default odd-even rule, overlapping parts of the head would cancel out and
        // leave holes.
        head.setFillRule(Qt::WindingFill);
        painter.fillPath(head, ink);
    }

private:
    ArrowStyle m_style;
};

} // namespace

ArrowStylePicker::ArrowStylePicker(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Arrow style"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const ArrowStyle style : {ArrowStyle::open, ArrowStyle::solid, ArrowStyle::doubleEnded}) {
        auto* button = new StyleButton(style, this);
        // Like the rest of the context bar: reached by Tab, while a click leaves the keyboard with the canvas.
        button->setFocusPolicy(Qt::TabFocus);
        button->setChecked(style == m_selection);
        // Pressing writes the style even when it is already chosen; the chosen look follows the value.
        connect(button, &QAbstractButton::clicked, this, [this, button, style] {
            // A checkable button has already toggled itself when clicked arrives, so pressing the
            // chosen one would leave it unchecked; its look is first put back to the stored value.
            button->setChecked(style == m_selection);
            setSelection(style);
            Q_EMIT selectionChanged(style);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
}

void ArrowStylePicker::setSelection(ArrowStyle style)
{
    m_selection = style;
    // Buttons are matched to styles by position, so this order must stay the same as in the
    // constructor's loop.
    const ArrowStyle styles[] = {ArrowStyle::open, ArrowStyle::solid, ArrowStyle::doubleEnded};
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(styles[i] == style);
}

Annotation ArrowStylePicker::sample(ArrowStyle style, const QSizeF& area)
{
    Annotation arrow;
    arrow.id = QUuid::createUuid();
    arrow.tool = EditTool::arrow;
    // A level line with a margin of 4 at each end: in the 31 x 20 label area it runs from (4, 10)
    // to (27, 10).
    arrow.start = QPointF(4, area.height() / 2);
    arrow.end = QPointF(area.width() - 4, area.height() / 2);
    arrow.ink = Ink{1, 0.31, 0.28, 1};
    arrow.width = 1.5;
    arrow.number = 1;
    arrow.arrowStyle = style;
    return arrow;
}

QString ArrowStylePicker::name(ArrowStyle style)
{
    switch (style) {
    case ArrowStyle::open:
        return QStringLiteral("Outline");
    case ArrowStyle::solid:
        return QStringLiteral("Solid");
    // Both ends shares the return after the switch, which also gives every path a value.
    case ArrowStyle::doubleEnded:
        break;
    }
    return QStringLiteral("Both ends");
}

void ArrowStylePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor hover = palette().color(QPalette::WindowText);
    hover.setAlphaF(0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace vesk
