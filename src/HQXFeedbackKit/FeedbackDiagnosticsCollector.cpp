/*
 * Gathers the facts about the installation that go with feedback. The device id persists in the
 * settings, while collect() puts the rest together afresh at each call from the host's values, Qt
 * and the firmware's product name, with fixed fallbacks for what is absent.
 */
#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QSysInfo>
#include <QUuid>

namespace hqxfeedbackkit::FeedbackDiagnosticsCollector {

QString stableDeviceID(const QString &appId) {
    QSettings settings;
    const QString key = deviceIdKeyPrefix + appId;
    const QString stored = settings.value(key).toString();
    if (!stored.isEmpty())
        return stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // Stored before it is returned, so later calls for the same appId find the same id.
    settings.setValue(key, made);
    return made;
}

FeedbackDiagnostics collect(const QString &appId, const FeedbackAppContext &context,
                            const FeedbackAppInfo &appInfo) {
    // The values are matched to the fields by position, so their order must follow the declaration
    // of FeedbackDiagnostics.
    return FeedbackDiagnostics{
        appId,
        appInfo.version.value_or(QStringLiteral("0.0.0")),
        appInfo.build.value_or(QStringLiteral("1")),
        QStringLiteral("linux"),
        QSysInfo::productType() + u' ' + QSysInfo::productVersion(),
        hardwareModel().value_or(QStringLiteral("PC")),
        QLocale::system().name(),
        context.screen,
        context.metadata,
    };
}

std::optional<QString> hardwareModel(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 256 bytes are read, and trimming drops the line break that ends the file, so a file
    // with only white space counts as no name.
    const QString name = QString::fromUtf8(file.read(256)).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace hqxfeedbackkit::FeedbackDiagnosticsCollector
