#include "platform/MessageBoxAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace vesk {

int MessageBoxAlerts::run(const Alert& alert)
{
    QMessageBox box(QApplication::activeWindow());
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
    }
    for (const int index : alert.disabledButtons) {
        if (index >= 0 && index < buttons.size()) buttons.at(index)->setEnabled(false);
    }
    if (buttons.isEmpty()) buttons.append(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.first());

    box.exec();
    const auto chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? 0 : static_cast<int>(chosen);
}

} // namespace vesk
