#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace vesk {

// Keeps one Vesk per user: a later launch hands its request to the running one over a local socket that
// only the same user can reach, and the running one checks the peer's user id before it listens.
// A request is "reopen", or "open" followed by one URL a line.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // "vesk-<uid>.socket" in the user's runtime folder, or in the temporary folder when there is none.
    static QString defaultSocketPath();
    // The request a launch with these arguments makes: the files and URLs it names, else reopen. Options
    // ("--…") are not forwarded; relative paths are made absolute against `workingDirectory`.
    static QByteArray requestFor(const QStringList& arguments, const QString& workingDirectory);
    // The URLs of an open request; empty for reopen.
    static QList<QUrl> urlsIn(const QByteArray& request);

    // Hands the request to a running Vesk of this user; false when none answers.
    bool forward(const QByteArray& request);
    // Starts answering later launches; false when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    void reopenRequested();
    void openRequested(const QList<QUrl>& urls);

private:
    void accept();
    void deliver(const QByteArray& request);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace vesk
