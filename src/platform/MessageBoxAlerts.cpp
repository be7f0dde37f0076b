#include "platform/MessageBoxAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace vesk {

int MessageBoxAlerts::run(const Alert& alert)
{
    const std::unique_ptr<QMessageBox> shown = box(alert, QApplication::activeWindow());
    shown->exec();
    const auto* chosen = shown->clickedButton();
    return chosen ? chosen->property("vesk.index").toInt() : 0;
}

std::unique_ptr<QMessageBox> MessageBoxAlerts::box(const Alert& alert, QWidget* parent)
{
    auto made = std::make_unique<QMessageBox>(parent);
    QMessageBox& box = *made;
    // Both texts may quote file names or outside messages: never markup. The box gives its format to the
    // message only, so the informative line is set apart.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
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
        buttons.append(box.addButton(QString(alert.buttons.at(index)).replace(QLatin1Char('&'), QStringLiteral("&&")), role));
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

} // namespace vesk
