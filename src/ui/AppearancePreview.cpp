/*
 * Paints a tiny window with fixed greys and mint accents, so the picture does not depend on the
 * palette in force. paintEvent() chooses light or dark and, for the system choice, paints both;
 * drawWindow() builds one window from the top down: title bar, sidebar, content. Sizes are fixed
 * except for the content area and its panel, which take up what is left.
 */
#include "ui/AppearancePreview.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vesk {

namespace {

QColor grey(qreal white)
{
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

QColor shade(Qt::GlobalColor colour, qreal opacity)
{
    QColor result(colour);
    result.setAlphaF(float(opacity));
    return result;
}

QColor mint(qreal opacity)
{
    QColor result = Theme::mint();
    result.setAlphaF(float(opacity));
    return result;
}

void bar(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

AppearancePreview::AppearancePreview(AppAppearance appearance, QWidget* parent)
    : QWidget(parent)
    , appearance_(appearance)
{
    setFocusPolicy(Qt::NoFocus);
    // Presses pass through to the widget beneath, so a click on the miniature still reaches the
    // card that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppearancePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    drawWindow(painter, bounds, appearance_ == AppAppearance::dark);
    if (appearance_ == AppAppearance::system) {
        // The dark window is drawn at full size and only clipped, so its parts line up with the
        // light one. At a width of 120 the clip starts at 60: the short content bar, from 36 to
        // 62, is light up to 60 and dark for its last 2.
        painter.setClipRect(QRectF(bounds.width() / 2, 0, bounds.width() / 2, bounds.height()));
        drawWindow(painter, bounds, true);
    }
}

void AppearancePreview::drawWindow(QPainter& painter, const QRectF& bounds, bool dark) const
{
    // Title bar: three dots on a grey strip 13 high.
    const QRectF title(bounds.left(), bounds.top(), bounds.width(), 13);
    painter.fillRect(title, grey(dark ? 0.23 : 0.88));
    for (int dot = 0; dot < 3; ++dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? shade(Qt::white, 0.3) : shade(Qt::black, 0.18));
        // The dots start at 7, 13 and 19 from the left and, centred on 6.5, reach from 5 to 8 down
        // the strip.
        painter.drawEllipse(QRectF(bounds.left() + 7 + dot * 6, title.center().y() - 1.5, 3, 3));
    }

    // Sidebar, 29 wide, with two bars.
    const QRectF body(bounds.left(), title.bottom(), bounds.width(), bounds.height() - title.height());
    const QRectF sidebar(body.left(), body.top(), 29, body.height());
    painter.fillRect(sidebar, grey(dark ? 0.17 : 0.93));
    // Leaves 5 on either side: 29 - 10 gives bars 19 wide.
    const qreal barWidth = sidebar.width() - 10;
    bar(painter, QRectF(sidebar.left() + 5, sidebar.top() + 5, barWidth, 5), 2, mint(dark ? 0.65 : 0.8));
    bar(painter, QRectF(sidebar.left() + 5, sidebar.top() + 14, barWidth, 4), 2,
        dark ? shade(Qt::white, 0.16) : shade(Qt::black, 0.12));

    // Content: a short bar and a panel taking the rest.
    const QRectF content(sidebar.right(), body.top(), body.right() - sidebar.right(), body.height());
    painter.fillRect(content, dark ? grey(0.12) : QColor(Qt::white));
    bar(painter, QRectF(content.left() + 7, content.top() + 7, 26, 4), 2,
        dark ? shade(Qt::white, 0.34) : shade(Qt::black, 0.2));
    // Starts 16 down, below the short bar, and keeps 7 free at the sides and bottom, hence 14 and
    // 16 + 7 = 23. At a height of 56 the body is 43 high and the panel 20.
    const QRectF panel(content.left() + 7, content.top() + 16, content.width() - 14, content.height() - 23);
    // Sizes turn zero or negative once the widget is no wider than 43 or no higher than 36; the
    // panel is then left out.
    if (panel.width() > 0 && panel.height() > 0) {
        bar(painter, panel, 3, dark ? shade(Qt::white, 0.09) : shade(Qt::black, 0.05));
    }
}

} // namespace vesk
