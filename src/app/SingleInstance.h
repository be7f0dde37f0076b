#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLocalServer;

namespace vesk {

// Keeps one Vesk per user: a later launch hands its request to the running one over a local socket that
// only the same user can reach, and the running one checks the peer's user id before it listens.
// A request is "reopen", or "open" followed by one URL a line, and ends with an empty line; the running
// Vesk answers "ok" once it has taken the request whole, or "refused".
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The largest request taken, and the most files in one.
    static constexpr qint64 maximumRequest = 16 * 1024 * 1024;
    static constexpr int maximumFiles = 10000;

    enum class Handoff { noInstance, delivered, refused };

    // What a launch asks for, and a sentence for each argument it could not take.
    struct LaunchRequest {
        QByteArray request;
        QStringList refusals;
        // "--smoke-fixture" came as an option: a Vesk that starts now shows its test canvas.
        bool testCanvas = false;
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // "vesk-<uid>.socket" in the user's runtime folder, or in the temporary folder when there is none.
    static QString defaultSocketPath();
    // The request a launch with these arguments makes: the files it names, else reopen. An argument is
    // a known option, an existing path (whatever it looks like), a `file:` URL, or else a path when it
    // looks like none of the others; "--" ends the options, and everything after it is a path. Relative
    // paths are made absolute against `workingDirectory`. Arguments are the bytes the process was given,
    // so a file name that is not UTF-8 reaches the running Vesk unchanged (percent-encoded in its URL).
    static LaunchRequest requestFor(const QList<QByteArray>& arguments, const QByteArray& workingDirectory);
    // The URLs of an open request; empty for reopen.
    static QList<QUrl> urlsIn(const QByteArray& request);

    // Hands the request to a running Vesk of this user and waits for its answer.
    Handoff forward(const QByteArray& request);
    // Starts answering later launches; false when the socket cannot be made, and `listenFailure` then
    // holds the sentence for the user.
    bool listen();
    QString listenFailure() const { return listenFailure_; }

Q_SIGNALS:
    void reopenRequested();
    void openRequested(const QList<QUrl>& urls);

private:
    void accept();
    // Why listening failed, in Vesk's words rather than Qt's.
    QString listenReason() const;
    void deliver(const QByteArray& request);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    QString listenFailure_;
};

} // namespace vesk
