/*
 * Decides how an address is reached: directly, through a proxy, or not at all because the proxy
 * setting is unusable. A loopback host goes direct at once, then the no_proxy list is consulted,
 * then the proxy variables, and the desktop's settings only when none of those decided. Both kinds
 * of setting end in through() or unusable(), so the caller gets the same form of route from
 * either. The desktop lookup may block for long, so it runs on a detached thread while the caller
 * waits in short steps and can give up.
 */
#include "platform/network/ProxyRoute.h"

#include "platform/network/DesktopProxy.h"

#include <QHostAddress>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk {
namespace {

// readableSchemes spells out this list for the error sentences, so the two must change together.
const QStringList proxySchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("socks4"), QStringLiteral("socks4a"),
                                QStringLiteral("socks5"), QStringLiteral("socks5h")};
const QString readableSchemes = QStringLiteral("http, https, socks4, socks4a, socks5 and socks5h");

std::optional<QByteArray> systemVariable(const char* name)
{
    // An unset variable gives nullopt and an empty one an empty value; the bytes are copied, so
    // later changes to the environment don't touch them.
    const char* value = std::getenv(name);
    return value ? std::optional<QByteArray>(QByteArray(value)) : std::nullopt;
}

// A host as an address names it, in lower case, without a final dot.
QString plainHost(QString host)
{
    host = host.toLower();
    while (host.endsWith(QLatin1Char('.'))) host.chop(1);
    return host;
}

QString hostAndPort(const QString& host, int port)
{
    // The brackets keep an IPv6 address apart from its port: "::1" and 1080 become "[::1]:1080".
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

// The setting as a sentence may show it: without the user information, which may hold a password.
QString shown(const QByteArray& setting)
{
    const qsizetype at = setting.lastIndexOf('@');
    if (at < 0) return QString::fromUtf8(setting);
    const qsizetype schemeEnd = setting.indexOf("://");
    return QString::fromUtf8((schemeEnd >= 0 && schemeEnd < at ? setting.left(schemeEnd + 3) : QByteArray()) + setting.mid(at + 1));
}

ProxyRoute unusable(const QString& sentence)
{
    ProxyRoute route;
    route.kind = ProxyRoute::Kind::unusable;
    route.sentence = sentence;
    return route;
}

ProxyRoute through(const QString& scheme, const QString& host, int port, const QString& user, const QString& password)
{
    ProxyRoute route;
    route.kind = ProxyRoute::Kind::proxy;
    route.name = hostAndPort(host, port);
    route.address = (scheme + QStringLiteral("://") + route.name).toUtf8();
    route.user = user;
    route.password = password;
    return route;
}

} // namespace

std::optional<ProxyRoute> ProxyRoute::forAddress(const QUrl& url, const Stopped& stopped)
{
    // Stays true when the variables settle the route and the desktop isn't asked. It turns false
    // only when a stop ended the wait without an answer, and then the direct route made from the
    // placeholder below must not be used.
    bool answered = true;
    ProxyRoute route = forAddress(url, systemVariable, [&](const QUrl& asked) {
        const std::optional<QNetworkProxy> proxy = askDesktop(asked, DesktopProxy::forUrl, stopped);
        answered = proxy.has_value();
        return proxy.value_or(QNetworkProxy(QNetworkProxy::NoProxy));
    });
    if (!answered) return std::nullopt;
    return route;
}

std::optional<QNetworkProxy> ProxyRoute::askDesktop(const QUrl& url, const Desktop& desktop, const Stopped& stopped)
{
    struct Answer {
        std::mutex lock;
        std::condition_variable given;
        std::optional<QNetworkProxy> proxy;
    };
    // Shared by both threads, so the answer outlives whichever finishes first, even when the
    // caller has already given up.
    auto answer = std::make_shared<Answer>();
    // Left to end on its own: it holds only its copies and the answer it shares.
    std::thread([answer, url, desktop] {
        // Looked up without holding the lock, or the waiting caller could not wake to check for a
        // stop.
        const QNetworkProxy proxy = desktop(url);
        const std::lock_guard locked(answer->lock);
        answer->proxy = proxy;
        answer->given.notify_all();
    }).detach();
    std::unique_lock locked(answer->lock);
    // Short waits, so a stop is seen soon.
    while (!answer->proxy && !stopped()) answer->given.wait_for(locked, std::chrono::milliseconds(50));
    // Read while the lock is still held. An answer that arrived is returned even if a stop was
    // requested meanwhile; without one this is nullopt.
    return answer->proxy;
}

ProxyRoute ProxyRoute::forAddress(const QUrl& url, const Environment& environment, const Desktop& desktop)
{
    const QString host = plainHost(url.host());
    if (isLoopback(host)) return {};
    const QString scheme = url.scheme().toLower();
    // An empty variable counts as unset, so an empty no_proxy still lets NO_PROXY apply.
    const auto given = [&](const char* name) {
        std::optional<QByteArray> value = environment(name);
        return value && !value->isEmpty() ? value : std::nullopt;
    };
    // Also ignores surrounding blanks, so a proxy variable of blanks alone falls through to the
    // next name.
    const auto set = [&](const char* name) {
        std::optional<QByteArray> value = given(name);
        if (value) *value = value->trimmed();
        return value && !value->isEmpty() ? value : std::nullopt;
    };
    // Taken as written: a lone "*" means every host, and " *" does not.
    std::optional<QByteArray> noProxy = given("no_proxy");
    if (!noProxy) noProxy = given("NO_PROXY");
    if (noProxy && excluded(*noProxy, host, url.port(scheme == QLatin1String("https") ? 443 : 80))) return {};

    // As curl reads them: http_proxy only in lower case, since a web server may set HTTP_PROXY from a request's
    // header.
    QList<QByteArray> names{scheme.toLatin1() + "_proxy"};
    if (scheme != QLatin1String("http")) names.append(scheme.toUpper().toLatin1() + "_PROXY");
    names.append({"all_proxy", "ALL_PROXY"});
    // For https the order is https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY. The first one set
    // decides, even when it proves unusable: falling through would silently take another route
    // than the one configured.
    for (const QByteArray& name : names) {
        if (const std::optional<QByteArray> value = set(name.constData())) return fromSetting(*value, QString::fromLatin1(name));
    }
    return fromQt(desktop(url));
}

ProxyRoute ProxyRoute::fromSetting(const QByteArray& setting, const QString& origin)
{
    // Without the added scheme, "proxy:3128" would be read as an address whose scheme is "proxy".
    // Strict mode refuses malformed text where the default mode would try to repair it.
    const QUrl url(QString::fromUtf8(setting.contains("://") ? setting : "http://" + setting), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && !proxySchemes.contains(scheme)) {
        return unusable(QStringLiteral("The proxy setting %1 (\"%2\") cannot be used: Vesk reaches proxies by %3 only.")
                            .arg(origin, shown(setting), readableSchemes));
    }
    if (!url.isValid() || url.host().isEmpty() || url.port() == 0) {
        return unusable(QStringLiteral("The proxy setting %1 (\"%2\") is not a proxy address Vesk can read.").arg(origin, shown(setting)));
    }
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 1080);
    return through(scheme, plainHost(url.host(QUrl::FullyEncoded)), port, url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

ProxyRoute ProxyRoute::fromQt(const QNetworkProxy& proxy)
{
    QString scheme;
    switch (proxy.type()) {
    case QNetworkProxy::NoProxy:
    case QNetworkProxy::DefaultProxy: return {};
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy: scheme = QStringLiteral("http"); break;
    // Qt's own SOCKS 5 client leaves host names to the proxy.
    case QNetworkProxy::Socks5Proxy: scheme = QStringLiteral("socks5h"); break;
    case QNetworkProxy::FtpCachingProxy:
        return unusable(QStringLiteral("The desktop's proxy setting (an FTP proxy at %1) cannot be used: Vesk reaches proxies by %2 only.")
                            .arg(hostAndPort(proxy.hostName(), proxy.port()), readableSchemes));
    }
    if (proxy.hostName().isEmpty()) return unusable(QStringLiteral("The desktop's proxy setting names no proxy server."));
    // A port of 0 means that none was given, which is how DesktopProxy passes on a missing one;
    // the default matches fromSetting().
    return through(scheme, plainHost(proxy.hostName()), proxy.port() > 0 ? proxy.port() : 1080, proxy.user(), proxy.password());
}

bool ProxyRoute::isLoopback(const QString& host)
{
    // Normalised here too, so callers may pass a host as written: "LOCALHOST." counts as loopback.
    // Other names are not resolved.
    const QString plain = plainHost(host);
    const QHostAddress address(plain);
    return plain == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

// Expects `host` already in the form plainHost() gives, since it is compared as it stands.
bool ProxyRoute::excluded(const QByteArray& list, const QString& host, int port)
{
    if (list == "*") return true;
    const QHostAddress address(host);
    // Blanks, tabs and commas all separate entries; the empty pieces that "a, b" leaves behind are
    // skipped below.
    for (QByteArray entry : list.toLower().replace('\t', ' ').replace(' ', ',').split(',')) {
        // Among other entries "*" is a name like any other, and no host has it.
        if (entry.isEmpty() || entry == "*") continue;
        // "[address]:port", "name:port", or a bare name or address (an IPv6 one has more than one colon).
        int entryPort = -1;
        if (entry.startsWith('[')) {
            const qsizetype close = entry.indexOf(']');
            if (close < 0) continue;
            // The port must be read before the next line cuts the entry down: "[::1]:8080" gives
            // 8080, then "::1".
            if (entry.mid(close + 1).startsWith(':')) entryPort = entry.mid(close + 2).toInt();
            entry = entry.mid(1, close - 1);
        } else if (entry.count(':') == 1) {
            entryPort = entry.mid(entry.indexOf(':') + 1).toInt();
            entry = entry.left(entry.indexOf(':'));
        }
        if (entryPort >= 0 && entryPort != port) continue;
        while (entry.startsWith('.')) entry.remove(0, 1);
        // With leading dots gone, ".example.com" and "example.com" mean the same: the host itself
        // and everything beneath it.
        const QString name = plainHost(QString::fromUtf8(entry));
        if (name.isEmpty()) continue;
        if (name.contains(QLatin1Char('/'))) {
            const QPair<QHostAddress, int> network = QHostAddress::parseSubnet(name);
            if (!address.isNull() && !network.first.isNull() && address.isInSubnet(network)) return true;
            continue;
        }
        const QHostAddress named(name);
        if (!address.isNull() && !named.isNull() ? address.isEqual(named) : (host == name || host.endsWith(QLatin1Char('.') + name))) return true;
    }
    return false;
}

} // namespace vesk
