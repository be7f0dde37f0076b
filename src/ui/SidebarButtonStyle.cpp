/*
 * Paints push buttons as sidebar rows through a style object that serves one button. apply creates
 * the style and ties its lifetime to the button; the trailing text is kept as a property on the
 * button, where both painting and measuring read it. drawControl lays a row out from both ends
 * inwards, so the title gets the space left between the symbol column and the trailing text. What
 * the style does not handle itself goes to Fusion.
 */
#include "ui/SidebarButtonStyle.h"

#include "ui/FocusRing.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace vesk {

namespace {

// drawControl and sizeFromContents share these measures, so a change here moves the drawing and
// the size hint together. A title starts at 11 + 18 + 10 = 39 from the left edge.
constexpr int sidebarInset = 11;
constexpr int sidebarSymbolColumn = 18;
constexpr int sidebarSymbolSize = 14;
constexpr int sidebarGap = 10;
const char* const trailingProperty = "vesk.trailing";

// Measuring and painting both take the font from here; with different fonts the text could be cut
// off or the gap come out wrong.
QFont trailingFont(const QAbstractButton* button)
{
    QFont font = button->font();
    font.setPixelSize(11);
    return font;
}

} // namespace

SidebarButtonStyle::SidebarButtonStyle(QAbstractButton* button)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , button_(button)
{
}

SidebarButtonStyle* SidebarButtonStyle::apply(QAbstractButton* button)
{
    auto* style = new SidebarButtonStyle(button);
    // QWidget::setStyle takes no ownership, so the button is made the parent and deletes the style
    // with itself.
    style->setParent(button);
    button->setStyle(style);
    FocusRing::drawnByControl(button);
    // Has Qt repaint on enter and leave and report State_MouseOver, which the hover fill reads.
    button->setAttribute(Qt::WA_Hover);
    button->setFixedHeight(35);
    return style;
}

void SidebarButtonStyle::setTrailingText(QAbstractButton* button, const QString& text)
{
    // Setting the same text again costs no new layout, so a refresh may call this freely.
    if (trailingText(button) == text) return;
    button->setProperty(trailingProperty, text);
    // Buttons keep their size hint until told that their look changed.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(button, &changed);
}

QString SidebarButtonStyle::trailingText(const QAbstractButton* button)
{
    return button->property(trailingProperty).toString();
}

// Selection wins over hovering: a selected row keeps its accent fill at 12% under the pointer. A
// row in neither state gets a fully transparent fill.
QColor SidebarButtonStyle::background(bool selected, bool hoveringOrPressed, const QColor& accent, const QColor& hover)
{
    if (selected) {
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        return fill;
    }
    return hoveringOrPressed ? hover : QColor(0, 0, 0, 0);
}

void SidebarButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element != CE_PushButton || widget != button_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const ColorScheme scheme = Theme::schemeOf(widget);
    const bool selected = option->state & State_On;
    const bool active = option->state & (State_MouseOver | State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect), 8, 8);
    painter->fillPath(shape, background(selected, active, Theme::accent(scheme), Theme::hover(scheme)));
    QColor text = widget->palette().color(QPalette::Active, QPalette::WindowText);
    text.setAlphaF(0.85f);
    const QColor colour = selected ? Theme::accent(scheme) : text;
    QRect rect = option->rect.adjusted(sidebarInset, 0, -sidebarInset, 0);
    const QString trailing = trailingText(button_);
    if (!trailing.isEmpty()) {
        const QFont font = trailingFont(button_);
        const int width = QFontMetrics(font).horizontalAdvance(trailing);
        painter->setFont(font);
        painter->setPen(widget->palette().color(QPalette::Active, QPalette::PlaceholderText));
        // QRect::right() is the last pixel inside, hence the + 1. In a row 200 wide the inset rect
        // ends at 188, so a text 20 wide starts at 169 and fills up to 188.
        painter->drawText(QRect(rect.right() + 1 - width, rect.top(), width, rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight, trailing);
        painter->setFont(widget->font());
        // The title must end before the trailing text: in the same row its right edge moves from
        // 188 to 188 - 20 - 10 = 158.
        rect.setRight(rect.right() - width - sidebarGap);
    }
    if (!button_->icon().isNull()) {
        QPixmap icon = button_->icon().pixmap(QSize(sidebarSymbolSize, sidebarSymbolSize),
                                              painter->device()->devicePixelRatioF());
        QPainter tint(&icon);
        // SourceIn keeps the shape from the icon's alpha and replaces its colours, so the symbol
        // follows the row's text colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(icon.rect(), colour);
        // The pixmap must have no active painter when it is drawn below.
        tint.end();
        painter->drawPixmap(QRect(rect.left() + (sidebarSymbolColumn - sidebarSymbolSize) / 2,
                                  rect.center().y() + 1 - sidebarSymbolSize / 2, sidebarSymbolSize, sidebarSymbolSize),
                            icon);
    }
    // The column is skipped even without an icon, so titles line up across rows.
    rect.setLeft(rect.left() + sidebarSymbolColumn + sidebarGap);
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(button_->text(), Qt::ElideRight, rect.width()));
    painter->restore();
    // Follows restore() so that the ring starts from the caller's painter state, without the pen
    // and font set above.
    if (FocusRing::shown(widget)) FocusRing::paint(painter, widget, QRectF(option->rect), 8);
}

QSize SidebarButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    // The proposed size is ignored and the width summed from the parts drawn above. A title 60
    // wide with a trailing text 20 wide needs 22 + 18 + 10 + 60 + 10 + 20 = 140.
    if (type == CT_PushButton && widget == button_) {
        const QString trailing = trailingText(button_);
        const int trailingWidth =
            trailing.isEmpty() ? 0 : sidebarGap + QFontMetrics(trailingFont(button_)).horizontalAdvance(trailing);
        return QSize(2 * sidebarInset + sidebarSymbolColumn + sidebarGap
                         + button_->fontMetrics().horizontalAdvance(button_->text()) + trailingWidth,
                     35);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace vesk
