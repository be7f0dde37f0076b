#include "platform/network/DesktopProxy.h"

#include <QNetworkProxyFactory>

#include <dlfcn.h>

#include <cstdlib>

namespace vesk {
namespace {

// libproxy's interface, loaded where the library is installed; Qt links it when it was built with it.
struct LibProxy {
    using NewFactory = void* (*)();
    using GetProxies = char** (*)(void*, const char*);
    using FreeProxies = void (*)(char**);
    using FreeFactory = void (*)(void*);

    NewFactory newFactory = nullptr;
    GetProxies getProxies = nullptr;
    FreeProxies freeProxies = nullptr; // only since 0.4.16; before, each text and the list are freed
    FreeFactory freeFactory = nullptr;

    static const LibProxy* loaded()
    {
        static const LibProxy* const library = []() -> const LibProxy* {
            void* handle = dlopen("libproxy.so.1", RTLD_NOW | RTLD_LOCAL);
            if (!handle) return nullptr;
            auto* found = new LibProxy; // kept for the life of the process, as the library is
            found->newFactory = reinterpret_cast<NewFactory>(dlsym(handle, "px_proxy_factory_new"));
            found->getProxies = reinterpret_cast<GetProxies>(dlsym(handle, "px_proxy_factory_get_proxies"));
            found->freeProxies = reinterpret_cast<FreeProxies>(dlsym(handle, "px_proxy_factory_free_proxies"));
            found->freeFactory = reinterpret_cast<FreeFactory>(dlsym(handle, "px_proxy_factory_free"));
            if (found->newFactory && found->getProxies && found->freeFactory) return found;
            delete found;
            return nullptr;
        }();
        return library;
    }
};

// libproxy's answers in order, as Qt's factory reads them: the first that is direct, an HTTP, SOCKS 5 or FTP
// proxy; other kinds are passed over.
QNetworkProxy firstKnown(char** answers)
{
    for (char** answer = answers; answer && *answer; ++answer) {
        const QUrl proxy(QString::fromUtf8(*answer));
        const QString scheme = proxy.scheme();
        QNetworkProxy::ProxyType type;
        if (scheme == QLatin1String("direct")) return QNetworkProxy(QNetworkProxy::NoProxy);
        if (scheme == QLatin1String("http")) {
            type = QNetworkProxy::HttpProxy;
        } else if (scheme == QLatin1String("socks") || scheme == QLatin1String("socks5")) {
            type = QNetworkProxy::Socks5Proxy;
        } else if (scheme == QLatin1String("ftp")) {
            type = QNetworkProxy::FtpCachingProxy;
        } else {
            continue;
        }
        return QNetworkProxy(type, proxy.host(QUrl::EncodeUnicode), quint16(proxy.port(0)), proxy.userName(QUrl::FullyDecoded),
                             proxy.password(QUrl::FullyDecoded));
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace

QNetworkProxy DesktopProxy::forUrl(const QUrl& url)
{
    const LibProxy* library = LibProxy::loaded();
    if (!library) {
        // Without libproxy, Qt reads the environment alone, which does not wait on anything.
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    void* factory = library->newFactory();
    if (!factory) return QNetworkProxy(QNetworkProxy::NoProxy);
    char** answers = library->getProxies(factory, url.toString(QUrl::FullyEncoded).toUtf8().constData());
    const QNetworkProxy proxy = firstKnown(answers);
    if (answers && library->freeProxies) {
        library->freeProxies(answers);
    } else if (answers) {
        for (char** answer = answers; *answer; ++answer) std::free(*answer);
        std::free(answers);
    }
    library->freeFactory(factory);
    return proxy;
}

} // namespace vesk
