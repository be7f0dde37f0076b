// How the proxy settings of the environment and the desktop become a request's route.
#include "platform/network/ProxyRoute.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSemaphore>

#include <memory>

namespace vesk::test {
namespace {

using Kind = ProxyRoute::Kind;

struct Setting {
    QMap<QByteArray, QByteArray> environment;
    QNetworkProxy desktop = QNetworkProxy(QNetworkProxy::NoProxy);
};

ProxyRoute routeFor(const char* address, const Setting& setting)
{
    return ProxyRoute::forAddress(
        QUrl(QString::fromLatin1(address)),
        [&](const char* name) { return setting.environment.contains(name) ? std::optional(setting.environment.value(name)) : std::nullopt; },
        [&](const QUrl&) { return setting.desktop; });
}

// Each row: the settings, the address asked for, and the proxy it goes through ("" for directly).
TEST(ProxyRoute, TheEnvironmentIsReadAsCurlReadsItAndTheDesktopWhereItSaysNothing)
{
    const char* const service = "https://cloud.vesk.app/v1/bug-reports";
    const struct {
        const char* what;
        Setting setting;
        const char* address;
        QByteArray proxy;
    } cases[] = {
        {"https_proxy", {{{"https_proxy", "http://proxy.lan:3128"}}}, service, "http://proxy.lan:3128"},
        {"HTTPS_PROXY", {{{"HTTPS_PROXY", "http://proxy.lan:3128"}}}, service, "http://proxy.lan:3128"},
        {"lower case first", {{{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}}}, service, "http://lower:1"},
        {"no scheme is http", {{{"https_proxy", "127.0.0.1:3128"}}}, service, "http://127.0.0.1:3128"},
        {"no port is 1080", {{{"https_proxy", "http://127.0.0.1"}}}, service, "http://127.0.0.1:1080"},
        {"an https proxy without a port is at 443", {{{"https_proxy", "https://proxy.lan/"}}}, service, "https://proxy.lan:443"},
        {"socks4", {{{"https_proxy", "socks4://s:1"}}}, service, "socks4://s:1"},
        {"socks4a", {{{"https_proxy", "SOCKS4A://s:1"}}}, service, "socks4a://s:1"},
        {"socks5", {{{"https_proxy", "socks5://s"}}}, service, "socks5://s:1080"},
        {"socks5h", {{{"https_proxy", "socks5h://[::1]:9050"}}}, "https://cloud.vesk.app", "socks5h://[::1]:9050"},
        {"all_proxy alone", {{{"all_proxy", "socks5h://s:2"}}}, service, "socks5h://s:2"},
        {"ALL_PROXY alone", {{{"ALL_PROXY", "socks5h://s:3"}}}, service, "socks5h://s:3"},
        {"the scheme's own first", {{{"all_proxy", "socks5h://all:1"}, {"HTTPS_PROXY", "http://own:2"}}}, service, "http://own:2"},
        {"http_proxy for http", {{{"http_proxy", "http://p:1"}, {"https_proxy", "http://q:2"}}}, "http://example.org/", "http://p:1"},
        {"never HTTP_PROXY", {{{"HTTP_PROXY", "http://p:1"}}}, "http://example.org/", ""},
        {"http_proxy is not for https", {{{"http_proxy", "http://p:1"}}}, service, ""},
        {"an empty value says nothing", {{{"https_proxy", " "}, {"all_proxy", "http://p:1"}}}, service, "http://p:1"},
        {"no_proxy: a bare domain covers its subdomains", {{{"https_proxy", "http://p:1"}, {"no_proxy", "vesk.app"}}}, service, ""},
        {"no_proxy: a leading dot", {{{"https_proxy", "http://p:1"}, {"no_proxy", "other.org, .vesk.app"}}}, service, ""},
        {"no_proxy: a look-alike is not a subdomain", {{{"https_proxy", "http://p:1"}, {"no_proxy", "esk.app"}}}, service, "http://p:1"},
        {"no_proxy: *", {{{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}}, service, ""},
        {"no_proxy: * among other entries", {{{"https_proxy", "http://p:1"}, {"no_proxy", "localhost,*"}}}, service, "http://p:1"},
        {"no_proxy: * first in a list", {{{"https_proxy", "http://p:1"}, {"no_proxy", "*, other.org"}}}, service, "http://p:1"},
        {"no_proxy: * with a blank", {{{"https_proxy", "http://p:1"}, {"no_proxy", " *"}}}, service, "http://p:1"},
        {"NO_PROXY", {{{"https_proxy", "http://p:1"}, {"NO_PROXY", "CLOUD.vesk.app"}}}, service, ""},
        {"no_proxy: the port asked", {{{"https_proxy", "http://p:1"}, {"no_proxy", "cloud.vesk.app:443"}}}, service, ""},
        {"no_proxy: another port", {{{"https_proxy", "http://p:1"}, {"no_proxy", "cloud.vesk.app:8443"}}}, service, "http://p:1"},
        {"no_proxy: a network", {{{"https_proxy", "http://p:1"}, {"no_proxy", "10.0.0.0/8"}}}, "https://10.1.2.3/", ""},
        {"no_proxy covers the desktop's proxy too",
         {{{"no_proxy", "vesk.app"}}, QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("desk"), 8080)}, service, ""},
        {"the desktop's HTTP proxy", {{}, QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("desk"), 8080)}, service, "http://desk:8080"},
        {"the desktop's SOCKS proxy resolves names", {{}, QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("desk"), 0)}, service,
         "socks5h://desk:1080"},
        {"the environment before the desktop",
         {{{"https_proxy", "http://p:1"}}, QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("desk"), 8080)}, service, "http://p:1"},
        {"loopback goes direct", {{{"https_proxy", "http://p:1"}}}, "https://127.0.0.1:8443/", ""},
        {"localhost goes direct", {{{"all_proxy", "http://p:1"}}}, "https://localhost/", ""},
        {"IPv6 loopback goes direct", {{{"all_proxy", "http://p:1"}}}, "https://[::1]/", ""},
    };
    for (const auto& c : cases) {
        const ProxyRoute route = routeFor(c.address, c.setting);
        EXPECT_EQ(route.kind, c.proxy.isEmpty() ? Kind::direct : Kind::proxy) << c.what << ": " << route.sentence.toStdString();
        EXPECT_EQ(route.address, c.proxy) << c.what;
    }
}

TEST(ProxyRoute, CredentialsAreTakenApartAndNeverShown)
{
    const ProxyRoute route = routeFor("https://cloud.vesk.app", {{{"https_proxy", "http://me%40work:p%3Ass@proxy.lan:3128"}}});
    EXPECT_EQ(route.address, "http://proxy.lan:3128");
    EXPECT_EQ(route.user, QStringLiteral("me@work"));
    EXPECT_EQ(route.password, QStringLiteral("p:ss"));
    EXPECT_EQ(route.name, QStringLiteral("proxy.lan:3128"));

    const ProxyRoute refused = routeFor("https://cloud.vesk.app", {{{"https_proxy", "ftp://me:secret@proxy.lan:21"}}});
    EXPECT_FALSE(refused.sentence.contains(QStringLiteral("secret")));
}

// A setting Vesk cannot use is never read as no setting: the request stops with a sentence naming it.
TEST(ProxyRoute, ASettingThatCannotBeUsedStopsTheRequest)
{
    const struct {
        Setting setting;
        QString sentence;
    } cases[] = {
        {{{{"https_proxy", "ftp://me:secret@proxy.lan:21"}}},
         QStringLiteral("The proxy setting https_proxy (\"ftp://proxy.lan:21\") cannot be used: Vesk reaches proxies by http, https, socks4, "
                        "socks4a, socks5 and socks5h only.")},
        {{{{"ALL_PROXY", "http://proxy.lan:99999"}}},
         QStringLiteral("The proxy setting ALL_PROXY (\"http://proxy.lan:99999\") is not a proxy address Vesk can read.")},
        {{{{"https_proxy", "http://proxy.lan:0"}}},
         QStringLiteral("The proxy setting https_proxy (\"http://proxy.lan:0\") is not a proxy address Vesk can read.")},
        {{{{"HTTPS_PROXY", "http://[proxy"}}}, QStringLiteral("The proxy setting HTTPS_PROXY (\"http://[proxy\") is not a proxy address Vesk can read.")},
        {{{}, QNetworkProxy(QNetworkProxy::FtpCachingProxy, QStringLiteral("desk"), 2121)},
         QStringLiteral("The desktop's proxy setting (an FTP proxy at desk:2121) cannot be used: Vesk reaches proxies by http, https, socks4, "
                        "socks4a, socks5 and socks5h only.")},
    };
    for (const auto& c : cases) {
        const ProxyRoute route = routeFor("https://cloud.vesk.app/v1/bug-reports", c.setting);
        EXPECT_EQ(route.kind, Kind::unusable) << c.sentence.toStdString();
        EXPECT_EQ(route.sentence, c.sentence);
    }
}

// The desktop's lookup may evaluate or fetch a script and cannot be stopped: whoever stops waiting for it is let
// go at once, while an answer given is handed back as given.
TEST(ProxyRoute, TheDesktopIsNeverWaitedForPastAStop)
{
    const QUrl service(QStringLiteral("https://cloud.vesk.app"));
    const auto endless = std::make_shared<QSemaphore>();
    const ProxyRoute::Desktop stuck = [endless](const QUrl&) {
        endless->acquire();
        return QNetworkProxy(QNetworkProxy::NoProxy);
    };
    EXPECT_FALSE(ProxyRoute::askDesktop(service, stuck, [] { return true; }).has_value());
    endless->release(); // the lookup ends on its own thread, which nobody waits for

    const ProxyRoute::Desktop answering = [](const QUrl& url) { return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), 8080); };
    const std::optional<QNetworkProxy> answer = ProxyRoute::askDesktop(service, answering, [] { return false; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->hostName(), QStringLiteral("cloud.vesk.app"));
}

} // namespace
} // namespace vesk::test
