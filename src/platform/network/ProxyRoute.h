#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesk {

// How a request reaches its address: directly, through a proxy, or not at all because the proxy the system
// names cannot be used. A setting Vesk cannot use never turns into a direct connection.
struct ProxyRoute {
    enum class Kind { direct, proxy, unusable };

    // An environment variable's value, or none when it is not set.
    using Environment = std::function<std::optional<QByteArray>(const char* name)>;

    Kind kind = Kind::direct;
    // "<scheme>://<host>:<port>" with the scheme one of http, https, socks4, socks4a, socks5 and socks5h, and
    // no user information.
    QByteArray address;
    QString user;
    QString password;
    // "<host>:<port>", as sentences name the proxy.
    QString name;
    // Why the setting cannot be used (unusable only).
    QString sentence;

    bool viaProxy() const { return kind == Kind::proxy; }

    using Desktop = std::function<QNetworkProxy(const QUrl&)>;
    // Whether the caller has stopped waiting.
    using Stopped = std::function<bool()>;

    // The route for the address as the environment names it, read as curl reads it: <scheme>_proxy (for https
    // also HTTPS_PROXY), then all_proxy or ALL_PROXY, unless no_proxy or NO_PROXY covers the host; and where the
    // environment names no proxy, the desktop's settings as Qt's proxy factory reads them. Loopback addresses
    // are always reached directly. May take a while (the desktop's lookup may evaluate a script or fetch one):
    // never call it on the main thread. None when `stopped` says so before the desktop has answered.
    static std::optional<ProxyRoute> forAddress(const QUrl& url, const Stopped& stopped);
    // The same, with the environment given and the desktop asked through `desktop` only where needed.
    static ProxyRoute forAddress(const QUrl& url, const Environment& environment, const Desktop& desktop);

    // The desktop's answer for the address, asked on a thread of its own that nobody waits for: a lookup cannot
    // be stopped, and a quit must not wait on one. None when `stopped` says so first.
    static std::optional<QNetworkProxy> askDesktop(const QUrl& url, const Desktop& desktop, const Stopped& stopped);

    // A proxy setting as curl reads it: "[scheme://][user[:password]@]host[:port][/]"; no scheme is http, no
    // port 1080 (443 for https). `origin` names where the setting came from, for the sentence.
    static ProxyRoute fromSetting(const QByteArray& setting, const QString& origin);
    // A proxy Qt's factory names.
    static ProxyRoute fromQt(const QNetworkProxy& proxy);

    // "localhost" or a loopback address: this computer, reached directly and the one place spoken to in the clear.
    static bool isLoopback(const QString& host);

    // Whether a no_proxy list covers the host and port: "*" alone covers every host (as one entry among others
    // it covers none); a name covers itself and its subdomains, with or without a leading dot; an address covers
    // itself or, with "/bits", its network; an entry with ":port" covers that port only.
    static bool excluded(const QByteArray& list, const QString& host, int port);
};

} // namespace vesk
