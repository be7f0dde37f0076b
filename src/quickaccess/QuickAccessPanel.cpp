#include "quickaccess/QuickAccessPanel.h"

#include "platform/screen/FloatingWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace vesk {

namespace {
constexpr Qt::KeyboardModifiers commandModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
}

QuickAccessPanel::QuickAccessPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , drag_(this)
{
    setWindowTitle(QStringLiteral("Vesk · Recent captures"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    // See-through only where a compositor blends it; otherwise the window is cut to its rounded shape.
    if (FloatingWindow::translucent()) setAttribute(Qt::WA_TranslucentBackground);
    resize(panelWidth, panelHeight);
    // Keys typed on its focused buttons come here first.
    qApp->installEventFilter(this);
    winId();
    FloatingWindow::showOnAllDesktops(windowHandle());
}

void QuickAccessPanel::setContent(QWidget* content)
{
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
}

std::optional<QuickAccessPanel::KeyCommand> QuickAccessPanel::commandFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Caps Lock never reaches the modifiers; the keypad flag is left out of the test.
    const Qt::KeyboardModifiers held = modifiers & commandModifiers;
    if (held == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C: return KeyCommand{QuickAccessAction::copy};
        case Qt::Key_S: return KeyCommand{QuickAccessAction::save};
        case Qt::Key_E: return KeyCommand{QuickAccessAction::edit};
        case Qt::Key_W: return KeyCommand{QuickAccessAction::hide};
        default: return std::nullopt;
        }
    }
    if (held != Qt::NoModifier) return std::nullopt;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCommand{QuickAccessAction::edit};
    case Qt::Key_Space: return KeyCommand{QuickAccessAction::preview};
    case Qt::Key_Escape: return KeyCommand{QuickAccessAction::hide};
    case Qt::Key_Left: return KeyCommand{std::nullopt, -1};
    case Qt::Key_Right: return KeyCommand{std::nullopt, +1};
    default: return std::nullopt;
    }
}

std::optional<QuickAccessPanel::KeyCommand> QuickAccessPanel::handled(const QKeyEvent& event) const
{
    // Ctrl keys count only while the panel has the keyboard and no modal window is over it.
    const std::optional<KeyCommand> found = commandFor(event.key(), event.modifiers());
    if (found && (event.modifiers() & Qt::ControlModifier) && (!isActiveWindow() || QApplication::activeModalWidget())) {
        return std::nullopt;
    }
    return found;
}

bool QuickAccessPanel::event(QEvent* event)
{
    // Panel keys win over the application's menu shortcuts (Ctrl+C, Ctrl+W) while the panel has the focus.
    if (event->type() == QEvent::ShortcutOverride && handled(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool QuickAccessPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    // Only as the key reaches the focused control, not again on its way up to the panel.
    if (!control || control == this || control->window() != this || control != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!handled(*key)) return false;
    // Space presses the button that shows the focus, as on any button.
    if (key->key() == Qt::Key_Space && qobject_cast<QAbstractButton*>(control)) return false;
    if (type == QEvent::ShortcutOverride) event->accept();
    else keyPressEvent(key);
    return true;
}

void QuickAccessPanel::keyPressEvent(QKeyEvent* event)
{
    const std::optional<KeyCommand> found = handled(*event);
    if (!found) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (found->action) {
        if (command) command(*found->action);
    } else if (navigate) {
        navigate(found->step);
    }
}

void QuickAccessPanel::closeEvent(QCloseEvent* event)
{
    // A close from anywhere becomes the hide command. Closing a window that is not deleted on close only
    // hides it, so the close goes ahead: refusing it would also refuse the application's quit.
    event->accept();
    if (command) command(QuickAccessAction::hide);
}

void QuickAccessPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    drag_.press(*event);
}

void QuickAccessPanel::mouseMoveEvent(QMouseEvent* event)
{
    drag_.move(*event);
}

void QuickAccessPanel::mouseReleaseEvent(QMouseEvent* event)
{
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

void QuickAccessPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    updateMask();
}

void QuickAccessPanel::updateMask()
{
    if (testAttribute(Qt::WA_TranslucentBackground)) return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace vesk
