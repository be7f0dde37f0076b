#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace vesk {

// The row button of sidebars and page lists: its symbol in an 18-point column, its title after it, and an
// optional trailing text (a count, a key) at the far end in the secondary text colour. A checked button is
// the selected row: accent text on a light accent fill; other rows fill while hovered or pressed. No font
// of its own, no outline, no dimming.
class SidebarButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    static SidebarButtonStyle* apply(QAbstractButton* button);

    // The text at the row's trailing edge; none when empty.
    static void setTrailingText(QAbstractButton* button, const QString& text);
    static QString trailingText(const QAbstractButton* button);

    // The fill of a row, given the window's accent and hover colours.
    static QColor background(bool selected, bool hoveringOrPressed, const QColor& accent, const QColor& hover);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    explicit SidebarButtonStyle(QAbstractButton* button);

    QAbstractButton* button_;
};

} // namespace vesk
