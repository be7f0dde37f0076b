/*
 * Builds and lays out the contents of one pin window. User actions go to the controller, whose
 * stateChanged signal brings the view back to refresh; refresh copies the pin's record into the
 * widgets and ends in place, which decides what is visible and where. Resizing and pointer
 * movement call place directly, as they change no content. The pin is looked up by id each time
 * rather than kept, so the view holds no copy that could go stale.
 */
#include "pins/PinnedView.h"

#include "pins/PinController.h"
#include "pins/PinImageView.h"
#include "pins/PinPanel.h"
#include "platform/screen/FloatingWindow.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vesk {

namespace {

QString keyLabel(QKeyCombination key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// Rounded because the product can fall just short of the whole number: 0.29 * 100 is slightly
// below 29 and would be cut to 28.
QString percentText(double opacity)
{
    return QString::number(std::llround(opacity * 100)) + QLatin1Char('%');
}

// A translucent rounded surface: the chip and the bar.
QString surfaceStyle(const QWidget* widget, int radius)
{
    // The name must be written as HexArgb; the default form drops the alpha and the surface would
    // turn opaque.
    const QColor surface = Theme::withAlpha(Theme::surface(Theme::schemeOf(widget)), 0.85);
    return QStringLiteral("background-color: %1; border-radius: %2px;").arg(surface.name(QColor::HexArgb)).arg(radius);
}

} // namespace

// Widgets made without a parent are adopted by the bar when they join its row. The final restyle
// and refresh need all of them to exist, the badge included, which stays null until addButton
// makes it. They are called by hand because no signal has arrived yet.
PinnedView::PinnedView(PinController& controller, const QUuid& id, QWidget* parent)
    : QWidget(parent)
    , owner_(&controller)
    , id_(id)
    , image_(new PinImageView(this))
    , placeholder_(new QWidget(this))
    , chip_(new PlainLabel({}, this))
    , bar_(new QWidget(this))
    , badge_(nullptr)
    , opacitySymbol_(new QLabel)
    , slider_(new QSlider(Qt::Horizontal))
    , percent_(new QLabel)
    , more_(new PullDownButton({}))
{
    image_->opaque = !FloatingWindow::translucent();
    // The finite check keeps NaN and infinity from reaching the pin's opacity.
    image_->opacityChanged = [this](double value) {
        if (owner_ && std::isfinite(value)) owner_->setOpacity(id_, value);
    };
    // Falls back to an empty menu, so the image view is handed a menu even after the controller is
    // gone.
    image_->contextMenu = [this]() -> QMenu* { return owner_ ? owner_->menu(id_) : new QMenu; };

    auto* column = new QVBoxLayout(placeholder_);
    column->setSpacing(8);
    column->addStretch();
    auto* symbol = new QLabel;
    symbol->setAlignment(Qt::AlignCenter);
    Symbols::apply(symbol, QStringLiteral("photo.badge.exclamationmark"), 28);
    column->addWidget(symbol);
    auto* unavailable = new QLabel(QStringLiteral("Pin image unavailable"));
    unavailable->setAlignment(Qt::AlignCenter);
    QFont caption = unavailable->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    unavailable->setFont(caption);
    column->addWidget(unavailable);
    column->addStretch();
    // The placeholder and the chip lie over the image; letting the mouse through means that
    // dragging and scrolling on them still reach the image view.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needed for the Window colour set in restyle to be painted at all.
    placeholder_->setAutoFillBackground(true);

    QFont chipFont = chip_->font();
    chipFont.setPixelSize(10);
    chipFont.setWeight(QFont::Medium);
    chip_->setFont(chipFont);
    chip_->setContentsMargins(9, 5, 9, 5);
    // Lets the bar, a bare QWidget, paint the background from its style sheet.
    bar_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(7, 7, 7, 7);
    row->setSpacing(5);
    badge_ = addButton(QStringLiteral("exclamationmark.triangle"), {}, [](PinController& pins) { pins.flush(); });
    row->addWidget(badge_);
    Symbols::apply(opacitySymbol_, QStringLiteral("circle.lefthalf.filled"), 14);
    row->addWidget(opacitySymbol_);
    // Thousandths: the slider is continuous enough for an opacity.
    slider_->setRange(150, 1000);
    // Like the bar's buttons, the slider takes no focus, so a click on it does not divert the
    // arrow keys that nudge the pin.
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setMinimumWidth(45);
    slider_->setMaximumWidth(100);
    slider_->setAccessibleName(QStringLiteral("Pin opacity"));
    // The slider's 150 to 1000 maps to 0.15 to 1, the range PinStore accepts. refresh blocks this
    // signal while it sets the value.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (owner_) owner_->setOpacity(id_, value / 1000.0);
    });
    row->addWidget(slider_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    percent_->setFont(mono);
    // A fixed width keeps the buttons to its right from shifting as the text goes from 25% to
    // 100%.
    percent_->setFixedWidth(29);
    // The percent is the pin's opacity, not its size.
    percent_->setToolTip(QStringLiteral("Opacity"));
    opacitySymbol_->setToolTip(QStringLiteral("Opacity"));
    row->addWidget(percent_);
    // The inner lambda copies the factor because it outlives this call. The two factors used below
    // are inverses, so one step up and one step down cancel out: 300 becomes 330, then 300 again.
    const auto resizeBy = [this](double factor) {
        return [this, factor](PinController& pins) { pins.resize(id_, factor); };
    };
    row->addWidget(addButton(QStringLiteral("minus"), QStringLiteral("Smaller · ") + keyLabel(Qt::CTRL | Qt::Key_Minus),
                             resizeBy(1 / 1.1)));
    row->addWidget(addButton(QStringLiteral("plus"), QStringLiteral("Larger · ") + keyLabel(Qt::CTRL | Qt::Key_Plus),
                             resizeBy(1.1)));
    row->addWidget(addButton(QStringLiteral("lock"),
                             QStringLiteral("Lock position & click through · %1. Unlock from the Pins menu in Vesk’s main menu.")
                                 .arg(keyLabel(Qt::CTRL | Qt::Key_L)),
                             [this](PinController& pins) {
                                 // The message is written straight into the controller's state, so
                                 // the signal has to be emitted here for listeners to see it.
                                 pins.setLocked(id_, true);
                                 pins.state.message = PinController::lockedMessage;
                                 Q_EMIT pins.stateChanged();
                             }));
    QMenu* menu = more_->pullDownMenu();
    // Filled anew at each opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMore(menu); });
    more_->setIndicatorShown(false);
    more_->setAutoRaise(true);
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setFixedSize(22, 24);
    row->addWidget(more_);
    row->addWidget(addButton(QStringLiteral("xmark"),
                             QStringLiteral("Close pin · %1. Keeps the library capture.").arg(keyLabel(Qt::CTRL | Qt::Key_W)),
                             [this](PinController& pins) { pins.close(id_); }));

    connect(&controller, &PinController::stateChanged, this, &PinnedView::refresh);
    restyle();
    refresh();
}

// Colours depend on the current scheme, so they are computed again here rather than stored. It
// touches the children and not this widget's own palette, so it does not set off another
// changeEvent here.
void PinnedView::restyle()
{
    const QColor surface = Theme::surface(Theme::schemeOf(this));
    QPalette palette = placeholder_->palette();
    palette.setColor(QPalette::Window, surface);
    placeholder_->setPalette(palette);
    chip_->setStyleSheet(surfaceStyle(this, 9));
    bar_->setStyleSheet(surfaceStyle(this, 12));
}

void PinnedView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window took another look.
    if (event->type() == QEvent::PaletteChange) restyle();
}

// The button has no parent yet; the caller must add it to the bar's row. The tip doubles as the
// accessible name, and an empty one, as for the badge, is filled in by refresh.
QToolButton* PinnedView::addButton(const QString& symbol, const QString& tip,
                                   const std::function<void(PinController&)>& action)
{
    auto* button = new QToolButton;
    Symbols::apply(button, symbol);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(24, 24);
    button->setToolTip(PlainText::toolTip(tip));
    button->setAccessibleName(tip);
    // The action is copied into the lambda, since the reference ends with this call, and the
    // controller is checked at the click, not now.
    connect(button, &QToolButton::clicked, this, [this, action] {
        if (owner_) action(*owner_);
    });
    buttons_.append(button);
    return button;
}

// Relies on the "vesk.symbol" property matching the symbol the button was made with, and gives
// null when none does. place uses the results for "minus" and "plus" without a check, so both must
// be built before it runs.
QToolButton* PinnedView::button(const QString& symbol) const
{
    for (QToolButton* button : buttons_) {
        if (button->property("vesk.symbol").toString() == symbol) return button;
    }
    return nullptr;
}

// With an error, an unlocked 300 x 200 pin gets the chip, bar, badge and sizing controls. At 170 x
// 170 it keeps just the bar, with the warning moved to the more button, so an error is shown by
// one of the two, never both. A locked pin gets nothing.
PinnedView::Parts PinnedView::parts(QSizeF size, bool locked, bool error)
{
    Parts parts;
    if (locked) return parts;
    parts.chip = size.height() > 170;
    parts.bar = true;
    parts.badge = error && size.width() >= 180;
    parts.warningMenu = error && size.width() < 180;
    parts.sizing = size.width() >= 300;
    return parts;
}

void PinnedView::refresh()
{
    const std::optional<PinnedCapture> pin = owner_ ? owner_->record(id_) : std::nullopt;
    // The pin may have been closed, or the controller destroyed, while this view still exists; the
    // parts are hidden and the old contents are left alone.
    if (!pin) {
        for (QWidget* part : {static_cast<QWidget*>(image_), placeholder_, static_cast<QWidget*>(chip_), bar_}) part->hide();
        return;
    }
    image_->show();
    const PinState& state = owner_->state;
    const QImage image = state.images.value(id_);
    image_->setPin(image, pin->opacity, pin->locked);
    // A missing preview shows the placeholder over the image, and the rest of the view still
    // works, so such a pin can be closed.
    placeholder_->setVisible(image.isNull());
    if (!image.isNull()) image_->setAccessibleName(QStringLiteral("Pinned screenshot: ") + pin->title);
    chip_->setText(pin->title);
    {
        // Without the blocker, showing the state would write it back through setOpacity, rounded:
        // an opacity of 0.8004 gives 800 on the slider and would return as 0.8.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(int(std::lround(pin->opacity * 1000)));
    }
    percent_->setText(percentText(pin->opacity));
    const QString error = state.error.value_or(QString());
    // Set even without an error, as place keeps the badge hidden then.
    badge_->setToolTip(PlainText::toolTip(error + QStringLiteral(" Click to retry saving the layout.")));
    badge_->setAccessibleName(error + QStringLiteral(" Click to retry saving the layout."));
    more_->setToolTip(PlainText::toolTip(state.error ? error : QStringLiteral("Pin options")));
    setToolTip(pin->locked ? QStringLiteral("Click-through pin. Unlock from the Pins menu in Vesk’s main menu.")
                           : QStringLiteral("Drag to move. Arrow keys nudge; Shift moves 10 points. Scroll to adjust opacity."));
    // Comes last because the chip and bar are measured from the texts set above.
    place();
}

// The view has no layout of its own, so the parts must be placed by hand at each new size.
void PinnedView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PinnedView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Must be set before place, which reads it to decide whether the bar shows.
    pointerInside_ = true;
    place();
}

void PinnedView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerInside_ = false;
    place();
}

// Visibility comes first and geometry second: a layout leaves hidden widgets out of its size hint,
// so the bar measures right only once its controls are shown or hidden.
void PinnedView::place()
{
    const std::optional<PinnedCapture> pin = owner_ ? owner_->record(id_) : std::nullopt;
    if (!pin) return;
    parts_ = parts(size(), pin->locked, owner_->state.error.has_value());
    image_->setGeometry(rect());
    placeholder_->setGeometry(rect());
    chip_->setVisible(parts_.chip);
    // The bar stays while its menu is open, though the pointer went into the menu.
    bar_->setVisible(parts_.bar && (pointerInside_ || more_->isDown()));
    badge_->setVisible(parts_.badge);
    for (QWidget* sizing : {static_cast<QWidget*>(opacitySymbol_), static_cast<QWidget*>(slider_),
                            static_cast<QWidget*>(percent_), static_cast<QWidget*>(button(QStringLiteral("minus"))),
                            static_cast<QWidget*>(button(QStringLiteral("plus")))}) {
        sizing->setVisible(parts_.sizing);
    }
    const QString moreSymbol = parts_.warningMenu ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("ellipsis");
    // Applied only on a change, since place runs on every resize and pointer crossing.
    if (more_->property("vesk.symbol").toString() != moreSymbol) Symbols::apply(more_, moreSymbol);
    if (parts_.chip) {
        // Leaves 9 pixels on either side: in a pin 200 wide the chip gets at most 182. Below 18
        // the width is held at 0 instead of going negative.
        const QSize chipSize = chip_->sizeHint().boundedTo(QSize(std::max(width() - 18, 0), chip_->sizeHint().height()));
        chip_->setGeometry(QRect(QPoint(9, 9), chipSize));
        chip_->raise();
    }
    if (parts_.bar) {
        bar_->adjustSize();
        const QSize barSize = bar_->sizeHint().boundedTo(QSize(std::max(width() - 16, 0), bar_->sizeHint().height()));
        // Centred, with 8 pixels below. In a 300 x 200 pin a bar of 250 x 38 lands at x 25, y 154.
        bar_->setGeometry(QRect(QPoint((width() - barSize.width()) / 2, height() - 8 - barSize.height()), barSize));
        bar_->raise();
    }
}

void PinnedView::fillMore(QMenu* menu)
{
    menu->clear();
    // Wraps an action so that the controller is checked when the item is chosen; it may have gone
    // while the menu was open.
    const auto act = [this](const std::function<void(PinController&)>& action) {
        return [this, action] {
            if (owner_) action(*owner_);
        };
    };
    connect(menu->addAction(QStringLiteral("Fit on display")), &QAction::triggered, this,
            act([this](PinController& pins) { pins.fit(id_); }));
    QMenu* opacity = menu->addMenu(QStringLiteral("Opacity"));
    // Dividing by 100.0 keeps the fraction; whole-number division would turn 75 into 0. The four
    // choices lie within the accepted 0.15 to 1.
    for (int percent : {100, 75, 50, 25}) {
        connect(opacity->addAction(percentText(percent / 100.0)), &QAction::triggered, this,
                act([this, percent](PinController& pins) { pins.setOpacity(id_, percent / 100.0); }));
    }
    connect(menu->addAction(QStringLiteral("Hide all pins · Esc")), &QAction::triggered, this,
            act([](PinController& pins) { pins.hideAll(); }));
    connect(menu->addAction(QStringLiteral("Unlock all pins")), &QAction::triggered, this,
            act([](PinController& pins) { pins.unlockAll(); }));
    // Gives pins too narrow for the badge a way to retry, because there the warning sits on this
    // menu's button.
    connect(menu->addAction(QStringLiteral("Retry saving layout")), &QAction::triggered, this,
            act([](PinController& pins) { pins.flush(); }));
}

} // namespace vesk
