/*
 * Reads the token exchange's address and client secret from the settings, keeping a member's
 * default when its value is unusable.
 */
#include "HQXAuthKit/GoogleTokenEndpoint.h"

namespace hqxauthkit {

GoogleTokenEndpoint GoogleTokenEndpoint::fromSettings(const QSettings &settings) {
    GoogleTokenEndpoint endpoint;
    const QUrl url(settings.value(urlKey).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        endpoint.url = url;
    const QString secret = settings.value(clientSecretKey).toString();
    if (!secret.isEmpty())
        endpoint.clientSecret = secret;
    return endpoint;
}

} // namespace hqxauthkit
