#include "platform/MessageBoxAlerts.h"

#include "platform/AlertDismissal.h"
#include "platform/BidiControls.h"
#include "platform/WindowFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace vesk {

namespace {

// Room around the box for a window manager's title bar and borders.
constexpr int frameRoom = 32;
// Characters in a line of explanation that reads well.
constexpr int comfortableLine = 48;

// Qt's message box grows with its texts up to the screen's width and past its height, frame not counted.
// Where it does not fit the free area, its texts and buttons scroll inside a box that does.
class FittedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QSize room = WindowFit::room(*this);
        if (size().boundedTo(room) != size()) {
            refitted_ = true;
            // Its texts wrap to the room there is however long a word is, instead of holding the box wide.
            for (QLabel* label : findChildren<QLabel*>()) {
                if (label->wordWrap()) label->setMinimumWidth(1);
            }
        }
        // Narrowed, its texts take more lines.
        const int width = std::min(this->width(), room.width());
        WindowFit::keepOnScreen(*this, QSize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : height()));
    }

    bool event(QEvent* event) override
    {
        // The box's own sizing would undo the fit.
        if (event->type() == QEvent::LayoutRequest && refitted_) return QDialog::event(event);
        return QMessageBox::event(event);
    }

private:
    bool refitted_ = false;
};

} // namespace

int MessageBoxAlerts::run(const Alert& alert)
{
    if (alert.dismissal && alert.dismissal->isDismissed()) return 0;
    const std::unique_ptr<QMessageBox> shown = box(alert, QApplication::activeWindow());
    if (!alert.clearOf.isEmpty()) {
        shown->adjustSize();
        QScreen* screen = QGuiApplication::screenAt(alert.clearOf.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) shown->move(placement(shown->size(), alert.clearOf, screen->availableGeometry()).topLeft());
    }
    // Closed unanswered, the box answers with its first, safe choice.
    if (alert.dismissal) QObject::connect(alert.dismissal.get(), &AlertDismissal::dismissed, shown.get(), &QDialog::reject);
    shown->exec();
    const auto* chosen = shown->clickedButton();
    return chosen ? chosen->property("vesk.index").toInt() : 0;
}

std::unique_ptr<QMessageBox> MessageBoxAlerts::box(const Alert& alert, QWidget* parent)
{
    std::unique_ptr<QMessageBox> made = std::make_unique<FittedMessageBox>(parent);
    QMessageBox& box = *made;
    // Both texts may quote file names or outside messages: never markup, nor reordered by their direction
    // controls. The box gives its format to the
    // message only, so the informative line is set apart.
    box.setTextFormat(Qt::PlainText);
    box.setText(BidiControls::removed(alert.message));
    box.setInformativeText(BidiControls::removed(alert.informativeText));
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        // The box takes the width of its heading, which with one short button squeezes a short explanation
        // into a narrow column: it gets a comfortable line, or its whole text when that is shorter. Qt sizes
        // longer ones well itself.
        const QFontMetrics metrics(informative->font());
        const int comfortable = comfortableLine * metrics.averageCharWidth();
        int longest = 0;
        for (const QString& line : alert.informativeText.split(QLatin1Char('\n'))) longest = std::max(longest, metrics.horizontalAdvance(line));
        if (longest <= 2 * comfortable) informative->setMinimumWidth(std::min(longest, comfortable));
    }
    if (!alert.icon.isNull()) box.setIconPixmap(QPixmap::fromImage(alert.icon));

    // Message boxes order buttons by role, so the roles carry the order: the first, safe choice is the
    // default and answers Escape; the last of several is the destructive one.
    QList<QPushButton*> buttons;
    const auto count = alert.buttons.size();
    for (qsizetype index = 0; index < count; ++index) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (index == 0) role = QMessageBox::AcceptRole;
        else if (index == count - 1) role = QMessageBox::DestructiveRole;
        // "&" stays a character: a button would take it as a mnemonic marker.
        buttons.append(box.addButton(BidiControls::removed(alert.buttons.at(index)).replace(QLatin1Char('&'), QStringLiteral("&&")), role));
        buttons.last()->setProperty("vesk.index", int(index));
    }
    for (const int index : alert.disabledButtons) {
        if (index >= 0 && index < buttons.size()) buttons.at(index)->setEnabled(false);
    }
    if (buttons.isEmpty()) buttons.append(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.first());
    return made;
}

QRect MessageBoxAlerts::placement(QSize size, const QRect& clearOf, const QRect& screen)
{
    const auto clear = [&](const QRect& rect) {
        return !rect.adjusted(-frameRoom, -frameRoom, frameRoom, frameRoom).intersects(clearOf);
    };
    QRect centred(QPoint(), size);
    centred.moveCenter(screen.center());
    if (clear(centred)) return centred;
    QRect above = centred;
    above.moveBottom(clearOf.top() - 1 - frameRoom);
    QRect below = centred;
    below.moveTop(clearOf.bottom() + 1 + frameRoom);
    QRect left = centred;
    left.moveRight(clearOf.left() - 1 - frameRoom);
    QRect right = centred;
    right.moveLeft(clearOf.right() + 1 + frameRoom);
    for (const QRect& rect : {above, below, left, right}) {
        if (screen.contains(rect)) return rect;
    }
    // No side has the room: as far from it as the screen allows.
    above.moveTop(screen.top());
    return above;
}

} // namespace vesk
