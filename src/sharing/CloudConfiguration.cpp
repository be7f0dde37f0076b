/*
 * Decides whether a build has sharing and supplies the service's addresses, all web ones derived
 * from a single constant. The build setting passes through the text check and serves only as a yes
 * or no.
 */
#include "sharing/CloudConfiguration.h"

namespace vesk {
namespace {

const char* const builtInOrigin = "https://cloud.vesk.app";

} // namespace

std::optional<QUrl> CloudConfiguration::productionURL()
{
#ifdef VESK_CLOUD_API_URL
    return productionURL(QStringLiteral(VESK_CLOUD_API_URL));
#else
    return std::nullopt;
#endif
}

std::optional<QUrl> CloudConfiguration::productionURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString path = url.path(QUrl::FullyEncoded);
    // A written-out port is refused even when it is the default: ":443" makes port() return 443
    // instead of -1.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host(QUrl::FullyEncoded) != builtInHost()
        || url.port() != -1 || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!path.isEmpty() && path != QLatin1String("/"))) {
        return std::nullopt;
    }
    // Returns the constant, not the parsed text, so a trailing "/" is dropped.
    return QUrl(QString::fromLatin1(builtInOrigin));
}

QString CloudConfiguration::builtInHost()
{
    return QUrl(QString::fromLatin1(builtInOrigin)).host();
}

QUrl CloudConfiguration::bugReportURL()
{
    return QUrl(QString::fromLatin1(builtInOrigin) + QStringLiteral("/v1/bug-reports"));
}

QString CloudConfiguration::supportAddress()
{
    return QStringLiteral("support@vesk.app");
}

} // namespace vesk
