#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace vesk::test {

// A D-Bus session of its own, with nothing to start on demand, and optionally a gnome-keyring daemon on it
// with an unlocked login keyring in a throw-away home. Programs run with `environment()` talk to it and
// never to the user's keyring. Both daemons stop when this goes.
class PrivateSecretService {
public:
    // Throws std::runtime_error when a daemon does not come up within ten seconds.
    explicit PrivateSecretService(bool withKeyring);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    QProcessEnvironment environment() const;
    // Runs gdbus on this session with the arguments; its standard output, empty when it failed.
    QString gdbus(const QStringList& arguments) const;

private:
    void start(bool withKeyring);

    QTemporaryDir folder_;
    QString address_;
    QProcess bus_;
    QProcess keyring_;
};

} // namespace vesk::test
