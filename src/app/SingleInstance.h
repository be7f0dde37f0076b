#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

class QLocalServer;

namespace vesk {

class LibraryLock;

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

    // `refused`: the running Vesk did not take the request (too many files at once); `unanswered`: it
    // took the connection and has not answered in time; `ended`: the connection closed without an answer,
    // the Vesk behind it gone or going (killed while a thread finished a disk write).
    enum class Handoff { noInstance, delivered, refused, unanswered, ended };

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
    // Hands the request on, or takes the library for this launch: while no Vesk answers and another
    // process holds `lock`, that one is dying (a killed Vesk lets go of its lock only once its last write is
    // done) or starting, so the lock is tried again, and the request offered again, for up to `patience`
    // (longer once a Vesk ended without answering). `noInstance` when this launch is to start: `lock` is then
    // held, unavailable, or still in use at the end of the wait.
    Handoff handOff(const QByteArray& request, LibraryLock& lock);
    std::chrono::milliseconds patience{3000};
    std::chrono::milliseconds patienceAfterEnd{10000};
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
