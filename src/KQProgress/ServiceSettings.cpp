/*
 * Reads the service addresses from the settings and accepts only web links that name a host. An
 * unusable account address falls back to the default, while an unusable telemetry address gives
 * none.
 */
#include "KQProgress/ServiceSettings.h"

namespace kqprogress {

namespace {

std::optional<QUrl> webAddress(const QSettings &settings, const QString &key) {
    const QUrl url(settings.value(key).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return std::nullopt;
}

} // namespace

QUrl ServiceSettings::accountBase(const QSettings &settings) {
    return webAddress(settings, accountKey).value_or(QUrl(defaultAccountBase));
}

std::optional<QUrl> ServiceSettings::telemetryEndpoint(const QSettings &settings) {
    auto url = webAddress(settings, telemetryKey);
    if (url) {
        // The value's own path is kept: "/a" becomes "/a/v1/telemetry", and an empty path
        // "/v1/telemetry".
        QString path = url->path();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        url->setPath(path + QStringLiteral("v1/telemetry"));
    }
    return url;
}

} // namespace kqprogress
