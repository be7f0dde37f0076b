// The push and sidebar button looks, checked on rendered pixels.
#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/FakeDesktopAppearance.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesk;
using Kind = VeskButtonStyle::Kind;

namespace {

// The desktop's animation switch, installed for the whole test program.
test::FakeDesktopAppearance& desktopSetting()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid. Later calls install the same object again. Its reduced-motion value carries over from
    // one test to the next, so a test sets it before relying on it.
    static const auto desktop = std::make_shared<test::FakeDesktopAppearance>();
    Platform::setDesktopAppearance(desktop);
    return *desktop;
}

// The label colour handed to the background and foreground functions, which derive the pressed
// fills and the unselected label from it by lowering its alpha.
const QColor black(Qt::black);

// The colour of a pixel inside the button's fill, away from its label, on a known backdrop.
QColor fillOf(QAbstractButton& button)
{
    // A button with a fixed size keeps that size here, because resize stays within the widget's
    // minimum and maximum.
    button.resize(button.sizeHint());
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground leaves the white of the image in place, so a
    // translucent fill blends with a known colour and a button without a fill reads as white.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Half the height keeps the sample clear of the corners, and column 4 lies before the label
    // starts.
    return image.pixelColor(4, button.height() / 2);
}

QColor over(const QColor& colour, const QColor& backdrop, qreal opacity = 1)
{
    // The colour's own alpha and the widget's opacity multiply, as when a translucent fill is
    // drawn on a dimmed button.
    const qreal alpha = colour.alphaF() * opacity;
    // Source-over blending on an opaque backdrop, rounded to 8 bits: black at alpha 0.12 on white
    // gives (0 * 0.12 + 1 * 0.88) * 255 = 224.4, so 224.
    const auto channel = [&](qreal a, qreal b) { return int(std::lround((a * alpha + b * (1 - alpha)) * 255)); };
    return QColor(channel(colour.redF(), backdrop.redF()), channel(colour.greenF(), backdrop.greenF()),
                  channel(colour.blueF(), backdrop.blueF()));
}

void expectNear(const QColor& actual, const QColor& expected)
{
    // Painting rounds to 8 bits at its own steps, so each channel may differ by 2 from the value
    // computed in floating point.
    EXPECT_NEAR(actual.red(), expected.red(), 2) << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 2);
    EXPECT_NEAR(actual.blue(), expected.blue(), 2);
}

} // namespace

TEST(VeskButtonStyleTest, Fills)
{
    const auto scheme = ColorScheme::light;
    struct Case {
        Kind kind;
        bool pressed, hovering;
        QColor expected;
    };
    // The fills are compared as exact QColor values, alpha included, and not as blended pixels, so
    // the expected ones are built with setAlphaF from the same base colours.
    QColor pressedFill = black;
    pressedFill.setAlphaF(0.12f);
    QColor mint72 = Theme::mint(), mint88 = Theme::mint();
    mint72.setAlphaF(0.72f);
    mint88.setAlphaF(0.88f);
    // A press outranks hovering: with both set, the primary fill is mint at 0.72 and not the 0.88
    // of hovering alone. At rest the kinds differ: full mint, the card colour, or nothing at all.
    const Case cases[] = {
        {Kind::primary, true, true, mint72},  {Kind::primary, false, true, mint88},
        {Kind::primary, false, false, Theme::mint()},
        {Kind::secondary, true, true, pressedFill}, {Kind::secondary, false, true, Theme::hover(scheme)},
        {Kind::secondary, false, false, Theme::card(scheme)},
        {Kind::quiet, true, false, pressedFill}, {Kind::quiet, false, true, Theme::hover(scheme)},
        {Kind::quiet, false, false, QColor(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VeskButtonStyle::background(c.kind, c.pressed, c.hovering, scheme, black), c.expected)
            << int(c.kind) << c.pressed << c.hovering;
    }
}

TEST(VeskButtonStyleTest, EnabledAndDisabledLooks)
{
    // PlainText::label doubles the "&", since Qt takes a single one in a button's text as the mark
    // of a mnemonic and would not draw it.
    QPushButton primary(PlainText::label(QStringLiteral("Stop & save")));
    VeskButtonStyle::apply(&primary, Kind::primary);
    EXPECT_EQ(primary.sizeHint().height(), 32);
    EXPECT_EQ(primary.font().pixelSize(), 12);
    // The label as shown: "Stop & save", its "&" a character.
    EXPECT_EQ(primary.sizeHint().width(), primary.fontMetrics().size(Qt::TextHideMnemonic, primary.text()).width() + 24);
    expectNear(fillOf(primary), Theme::mint());
    primary.setEnabled(false);
    // Disabling dims the whole button to 0.4, so on white each channel is 0.4 of mint plus 0.6 of
    // white.
    expectNear(fillOf(primary), over(Theme::mint(), Qt::white, 0.4));

    QPushButton quiet(QStringLiteral("Later"));
    VeskButtonStyle::apply(&quiet, Kind::quiet);
    // A quiet button at rest has a fully transparent fill, so the backdrop shows through.
    expectNear(fillOf(quiet), Qt::white);

    // A pull-down takes the same look and size as a push button.
    PullDownButton menu(QStringLiteral("Record screen"));
    VeskButtonStyle::apply(&menu, Kind::primary);
    // Without its indicator the pull-down needs no extra room, and its width comes to the label
    // plus the same 24 pixels as a push button.
    menu.setIndicatorShown(false);
    EXPECT_EQ(menu.sizeHint(), QSize(menu.fontMetrics().size(Qt::TextHideMnemonic, menu.text()).width() + 24, 32));
    expectNear(fillOf(menu), Theme::mint());
}

TEST(VeskButtonStyleTest, HoverFadesUnlessMotionIsReduced)
{
    auto& desktop = desktopSetting();
    QPushButton button(QStringLiteral("Restore defaults"));
    auto* style = VeskButtonStyle::apply(&button, Kind::secondary);
    button.move(400, 400); // away from the pointer, so only the events below change the hover state
    button.show();
    const QColor rest = fillOf(button);

    // Switched after the style was applied, so the style has to go by the setting at the time of
    // the hover and not at its creation.
    desktop.setReducedMotion(true);
    QEvent enter(QEvent::HoverEnter);
    // sendEvent returns once the button has handled the event, so the state can be read at once
    // without running the event loop.
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(style->hovering());
    const QColor hovered = fillOf(button);
    EXPECT_NE(hovered, rest) << "the hover fill shows at once";

    desktop.setReducedMotion(false);
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(&button, &leave);
    // No time has been given to the event loop since the leave event, so a fade has barely begun
    // here, while a jump would already show the resting colour.
    EXPECT_NE(fillOf(button), rest) << "the fill fades instead of jumping";
    // The fade's end, however long this machine takes to run it.
    EXPECT_TRUE(test::eventually([&] { return style->hoverAmount() == 0.0; }));
    expectNear(fillOf(button), rest);
}

TEST(SidebarButtonStyleTest, SelectedRowIgnoresHoverAndPress)
{
    const QColor accent = Theme::accent(ColorScheme::light);
    const QColor hover = Theme::hover(ColorScheme::light);
    QColor selected = accent;
    selected.setAlphaF(0.12f);
    // The first flag is the selection and decides alone: the accent at 0.12 comes back whether the
    // second flag is set or not. The hover colour is used just for an unselected row.
    EXPECT_EQ(SidebarButtonStyle::background(true, true, accent, hover), selected);
    EXPECT_EQ(SidebarButtonStyle::background(true, false, accent, hover), selected);
    EXPECT_EQ(SidebarButtonStyle::background(false, true, accent, hover), hover);
    EXPECT_EQ(SidebarButtonStyle::background(false, false, accent, hover), QColor(0, 0, 0, 0));

    QPushButton row(QStringLiteral("All captures"));
    SidebarButtonStyle::apply(&row);
    // setChecked does nothing on a button that is not checkable, so this has to come first.
    row.setCheckable(true);
    row.setChecked(true);
    EXPECT_EQ(row.sizeHint().height(), 35);
    // The title follows an 18-point symbol column; a trailing text takes its own room after a gap.
    const int titleWidth = row.fontMetrics().horizontalAdvance(row.text());
    // Padding of 11 on both sides, the symbol column of 18 and a gap of 10: a title 80 pixels wide
    // gives 11 + 18 + 10 + 80 + 11 = 130.
    EXPECT_EQ(row.sizeHint().width(), 11 + 18 + 10 + titleWidth + 11);
    SidebarButtonStyle::setTrailingText(&row, QStringLiteral("12"));
    // A copy of the row's font with just the size changed, so the trailing text is measured in the
    // row's own family and weight.
    QFont small = row.font();
    small.setPixelSize(11);
    // The trailing text adds a gap of 10 and its own width: with a title of 80 and a trailing text
    // of 14, the row is 154 wide instead of 130.
    EXPECT_EQ(row.sizeHint().width(), 11 + 18 + 10 + titleWidth + 10 + QFontMetrics(small).horizontalAdvance("12") + 11);
    expectNear(fillOf(row), over(accent, Qt::white, 0.12));
    row.setEnabled(false); // a disabled row is not dimmed
    expectNear(fillOf(row), over(accent, Qt::white, 0.12));
}

TEST(MarkupButtonStyleTest, SelectionWinsOverPressAndHover)
{
    const auto scheme = ColorScheme::light;
    QColor accent11 = Theme::accent(scheme);
    accent11.setAlphaF(0.11f);
    QColor pressed = black;
    pressed.setAlphaF(0.1f);
    struct Case {
        bool selected, pressed, hovering;
        QColor expected;
    };
    // The order is selection, then press, then hover, then no fill. All four selected cases expect
    // the same accent at 0.11, whatever the other two flags say.
    const Case cases[] = {
        {true, true, true, accent11},  {true, true, false, accent11}, {true, false, true, accent11},
        {true, false, false, accent11}, {false, true, true, pressed},  {false, false, true, Theme::hover(scheme)},
        {false, false, false, QColor(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkupButtonStyle::background(c.selected, c.pressed, c.hovering, scheme, black), c.expected)
            << c.selected << c.pressed << c.hovering;
    }
    QColor label = black;
    label.setAlphaF(0.78f);
    EXPECT_EQ(MarkupButtonStyle::foreground(false, scheme, black), label);
    // A selected label takes the accent of the scheme passed in and ignores the label colour,
    // where an unselected one is that colour at 0.78.
    EXPECT_EQ(MarkupButtonStyle::foreground(true, ColorScheme::dark, black), Theme::accent(ColorScheme::dark));
}

TEST(MarkupButtonStyleTest, DisabledSelectedButtonIsTheAccentLookAtAThird)
{
    QToolButton button;
    button.setText(QStringLiteral("Arrow"));
    MarkupButtonStyle::apply(&button, true);
    EXPECT_EQ(MarkupButtonStyle::of(&button)->selected(), true);
    // The fixed size survives the resize in fillOf, so the sampled pixel is at column 4 of a
    // button 80 pixels wide.
    button.setFixedSize(80, 28);
    const QColor accent = Theme::accent(ColorScheme::light);
    expectNear(fillOf(button), over(accent, Qt::white, 0.11));
    button.setEnabled(false);
    // The dimming multiplies with the fill's own alpha: 0.11 * 0.35 leaves about 0.04 of the
    // accent on white.
    expectNear(fillOf(button), over(accent, Qt::white, 0.11 * 0.35));
}

TEST(MarkupButtonStyleTest, HoverShowsAtOnceWithReducedMotion)
{
    auto& desktop = desktopSetting();
    QToolButton button;
    button.setText(QStringLiteral("Pen"));
    auto* style = MarkupButtonStyle::apply(&button);
    button.setFixedSize(60, 28);
    button.move(400, 400);
    button.show();
    expectNear(fillOf(button), Qt::white);

    desktop.setReducedMotion(true);
    // A tool button reads the position of its hover events.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(405, 405), QPointF(-1, -1));
    QApplication::sendEvent(&button, &enter);
    // With reduced motion the amount goes from 0 to 1 within the event itself, with no animation
    // steps between.
    EXPECT_EQ(style->hoverAmount(), 1.0);
    expectNear(fillOf(button), over(Theme::hover(ColorScheme::light), Qt::white));
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(style->hoverAmount(), 0.0);

    desktop.setReducedMotion(false);
    // The same event object is sent a second time; sendEvent does not take ownership, so it can
    // live on the stack and be reused.
    QApplication::sendEvent(&button, &enter);
    EXPECT_LT(style->hoverAmount(), 1.0) << "the hover fill fades in";
    // The wait lets the animation run to its end, and a failure prints how far the amount got.
    EXPECT_TRUE(test::eventually([&] { return style->hoverAmount() == 1.0; })) << style->hoverAmount();
}
