#pragma once

#include "ui/AppAppearance.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace vesk {

class DesktopAppearance;
class UserDefaults;

// Gives every Vesk window the look the user chose under "interfaceAppearance": light, dark, or the
// desktop's own scheme. Changing the choice, or the desktop's scheme under "system", restyles every
// window at once.
class AppInterface : public QObject {
    Q_OBJECT
public:
    AppInterface(UserDefaults& defaults, DesktopAppearance& desktop);

    static AppInterface& shared();

    // The stored choice; `system` when nothing or an unknown text is stored.
    AppAppearance appearance() const;
    // Takes the look at once and stores it; throws when it cannot be stored, and the look then holds until
    // Vesk quits.
    void setAppearance(AppAppearance appearance);
    // The scheme windows take now.
    ColorScheme scheme() const;

    // Styles the window now and keeps it in step with later changes.
    void apply(QWidget* window);
    // Gives the application the look before any window is built, so that windows built at start-up take it
    // the way they do after a change.
    void applyToApplication();

private:
    void restyle();
    void style(QWidget* window, ColorScheme scheme);

    UserDefaults& defaults_;
    DesktopAppearance& desktop_;
    QList<QPointer<QWidget>> windows_;
    // The choice made in this run, which holds whether or not it could be stored.
    std::optional<AppAppearance> chosen_;
};

} // namespace vesk
