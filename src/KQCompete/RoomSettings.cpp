/*
 * Chooses the room service's address from the settings and builds the translated messages for a
 * service that is not set or not found. A missing or unusable value falls back to the default.
 */
#include "KQCompete/RoomSettings.h"

#include "Localization/Localization.h"

namespace kqcompete {

QUrl RoomSettings::base(const QSettings &settings) {
    const QUrl url(settings.value(baseKey).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(defaultBase);
}

bool RoomSettings::isBuiltIn(const QUrl &base) {
    // Compares hosts alone, so a setting that names the default host with another scheme, port or
    // path still counts as built in.
    return base.host() == QUrl(defaultBase).host();
}

QString RoomSettings::settingsFile() {
    return QSettings().fileName();
}

QString RoomSettings::notSetText(const QString &file) {
    return QString::fromStdString(
        l10n::tr("Chưa đặt máy chủ phòng thi. Ghi địa chỉ của nó vào “roomsURL” trong %@.",
                 {file.toStdString()}));
}

QString RoomSettings::notFoundText(const QString &host) {
    return QString::fromStdString(
        l10n::tr("Không tìm thấy máy chủ phòng thi “%@”.", {host.toStdString()}));
}

} // namespace kqcompete
