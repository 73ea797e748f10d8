#include "KQCompete/RoomSettings.h"

namespace kqcompete {

QUrl RoomSettings::base(const QSettings &settings) {
    const QUrl url(settings.value(baseKey).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(defaultBase);
}

} // namespace kqcompete
