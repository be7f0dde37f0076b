/*
 * Records a key combination and shows it as key caps. A click leads to startListening, which takes
 * the focus and then the keyboard; from there event() routes presses to keyPressEvent until a
 * combination is recorded or stopListening ends the wait. The flag listening_ decides how keys are
 * handled, what is painted and what the accessible text says. The recorded combination goes to the
 * owner through the callback, and the caps change when the owner passes it back with setShortcut.
 */
#include "ui/ShortcutButton.h"

#include "ui/FocusRing.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

namespace {

// A combination such as Ctrl+K arrives as a press of Ctrl followed by one of K. The first press
// has to be passed over, or it would be judged as a complete shortcut.
bool modifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Control: case Qt::Key_Shift: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_Super_L:
    case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R: case Qt::Key_AltGr: case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutButton::ShortcutButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawnByControl(this);
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(QStringLiteral("Press to record a shortcut. Press Escape to keep the current shortcut."));
    connect(this, &QAbstractButton::clicked, this, &ShortcutButton::startListening);
}

void ShortcutButton::setShortcut(const std::optional<CaptureShortcut>& shortcut)
{
    shortcut_ = shortcut;
    update();
}

void ShortcutButton::startListening()
{
    if (!window()->isVisible()) return;
    setFocus(Qt::MouseFocusReason);
    // Losing the focus is one of the ways a wait ends. If the focus did not arrive here, no
    // focus-out would follow to release the keyboard, so listening does not start.
    if (window()->focusWidget() != this) return;
    hint_.reset();
    listening_ = true;
    // Comes before the grab, so handlers connected directly have already run when the keyboard is
    // taken.
    Q_EMIT listeningStarted();
    // Held by Vesk, the keyboard brings every press here, also a combination another program has taken,
    // which can then be refused out loud instead of never arriving.
    grabKeyboard();
    update();
}

void ShortcutButton::stopListening()
{
    // Focus-out and hide events call this at any time, so a button that is not listening must
    // neither release the keyboard nor announce an end.
    if (!listening_) return;
    listening_ = false;
    releaseKeyboard();
    hint_.reset();
    update();
    Q_EMIT listeningEnded();
}

QString ShortcutButton::accessibleValue() const
{
    if (listening_) return hint_.value_or(QStringLiteral("Press shortcut"));
    return shortcut_ ? shortcut_->displayKeys().join(QLatin1Char(' ')) : QStringLiteral("Not assigned");
}

bool ShortcutButton::event(QEvent* event)
{
    if (listening_) {
        // Menu shortcuts and Tab are recorded while listening instead of acting.
        if (event->type() == QEvent::ShortcutOverride) {
            // An accepted override makes Qt deliver the combination as an ordinary key press
            // instead of triggering the matching shortcut.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // Called directly because QWidget::event would use Tab and Shift+Tab to move the focus
            // before keyPressEvent saw them.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void ShortcutButton::keyPressEvent(QKeyEvent* event)
{
    if (!listening_) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Modifiers are not looked at here, so Ctrl+Escape also ends the wait and cannot be recorded.
    if (event->key() == Qt::Key_Escape) {
        stopListening();
        return;
    }
    if (modifierOnly(event->key())) return;
    const auto recorded = CaptureShortcut::from(*event);
    // A refused press leaves the button listening with the hint in place, so the user can try
    // again without another click.
    if (!recorded) {
        hint_ = QStringLiteral("Include Ctrl, Super, or Alt");
        update();
        return;
    }
    // The state is reset before the callback, which may call setShortcut or ask listening() and
    // must find the wait over. stopListening is not used because it would emit listeningEnded
    // ahead of the callback.
    listening_ = false;
    releaseKeyboard();
    hint_.reset();
    update();
    if (changed) changed(*recorded);
    Q_EMIT listeningEnded();
}

void ShortcutButton::focusOutEvent(QFocusEvent* event)
{
    stopListening();
    QAbstractButton::focusOutEvent(event);
}

void ShortcutButton::hideEvent(QHideEvent* event)
{
    stopListening();
    QAbstractButton::hideEvent(event);
}

void ShortcutButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor label = palette().color(QPalette::Active, QPalette::WindowText);
    const bool hovering = underMouse();

    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    painter.fillPath(frame, Theme::card(scheme));
    if (hovering || isDown() || listening_) painter.fillPath(frame, Theme::withAlpha(label, isDown() ? 0.08 : 0.035));
    const QPen stroke = listening_ ? QPen(Theme::accent(scheme), 1.5)
                                   : QPen(Theme::withAlpha(label, hovering ? 0.2 : 0.12), 0.75);
    painter.strokePath(frame, stroke);
    // While listening, the accent outline takes the place of the focus ring.
    if (!listening_ && FocusRing::shown(this)) FocusRing::paint(&painter, this, QRectF(rect()), 8.75);

    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    // Beyond this branch shortcut_ holds a value, which the cap drawing below relies on.
    if (listening_ || !shortcut_) {
        painter.setFont(font);
        painter.setPen(listening_ ? label : Theme::withAlpha(label, 0.55));
        const QString text = listening_ ? hint_.value_or(QStringLiteral("Press keys…")) : QStringLiteral("Record shortcut");
        painter.drawText(rect(), Qt::AlignCenter, text);
        return;
    }

    // One key cap per key, the row centred.
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QStringList keys = shortcut_->displayKeys();
    const QList<QRectF> caps = keyCaps(keys, QFontMetricsF(font), size());
    for (qsizetype index = 0; index < keys.size(); ++index) {
        QPainterPath shape;
        shape.addRoundedRect(caps[index], 4, 4);
        painter.fillPath(shape, Theme::withAlpha(label, 0.055));
        painter.setPen(label);
        painter.drawText(caps[index], Qt::AlignCenter, keys[index]);
    }
}

// Works in two passes, since the row can be centred once its full width is known. Texts 30 and 8
// wide give caps of 40 and 22, with the gap 66 in total; in bounds 120 wide the caps start at 27
// and 71. No keys give an empty list.
QList<QRectF> ShortcutButton::keyCaps(const QStringList& keys, const QFontMetricsF& metrics, QSizeF bounds)
{
    QList<QRectF> caps;
    qreal total = 4.0 * (keys.size() - 1);
    for (const QString& key : keys) {
        caps << QRectF(0, (bounds.height() - 22) / 2, std::max<qreal>(metrics.horizontalAdvance(key) + 10, 22), 22);
        total += caps.last().width();
    }
    qreal x = (bounds.width() - total) / 2;
    for (QRectF& cap : caps) {
        cap.moveLeft(x);
        x += cap.width() + 4;
    }
    return caps;
}

} // namespace vesk
